#pragma once
// Runs engine callbacks so that an exception thrown by one is logged and the frame goes on.
#include <exception>

#include "engine/core/Log.h"

namespace korva {

// Calls fn; an exception it throws is logged at exception level and goes no further.
template <class Fn>
void invokeGuarded(Fn&& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::exception(e);
  } catch (...) {
    Log::exception("unknown exception");
  }
}

}  // namespace korva
