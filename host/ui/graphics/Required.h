#pragma once
// Required arguments and scene objects of the UI utilities and the guidance mask: the object itself, or
// an error naming the operation and what is missing (scripts see it as an error of their call).
#include <stdexcept>
#include <string_view>

#include "host/Messages.h"

namespace korva::host {

template <class T>
T& required(T* object, std::string_view operation, std::string_view what) {
  if (!object || object->isDestroyed())
    throw std::runtime_error(msg::format(msg::kUiMissing, {operation, what}));
  return *object;
}

}  // namespace korva::host
