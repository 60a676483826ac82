/*
 * Holds the process-wide switch and mismatch count for the check walkCells makes of its fast walk.
 */
#include "host/ui/lists/LoopWindow.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "host/Messages.h"

namespace korva::host {

namespace {
struct CheckState {
  bool on = [] {
    // When set, the variable overrides the build type: "0" turns the check off, other values on.
    if (const char* v = std::getenv("KORVA_LIST_CHECK")) return std::strcmp(v, "0") != 0;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
  }();
  std::uint64_t mismatches = 0;
};
CheckState& check() {
  // Built on first use, so the environment is read just once.
  static CheckState s;
  return s;
}
}  // namespace

bool fullWalkCheck() {
  return check().on;
}

void setFullWalkCheck(bool on) {
  check().on = on;
}

std::uint64_t fullWalkMismatches() {
  return check().mismatches;
}

void reportFullWalkMismatch(const std::string& view, const std::string& detail) {
  ++check().mismatches;
  Log::error(msg::format(msg::kFastStepDiffers, {view, detail}));
}

}  // namespace korva::host
