#include "host/scriptlib/WaitForUtils.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace korva::host {

namespace {
// Keys compare as float values do for the cache: every NaN is one key, and -0 is 0.
uint32_t keyOf(float time) {
  if (std::isnan(time)) return 0x7fc00000u;
  if (time == 0) return 0;
  return std::bit_cast<uint32_t>(time);
}

// Node-based, so a returned reference stays valid as the cache grows; never emptied.
std::unordered_map<uint32_t, Wait>& times() {
  static std::unordered_map<uint32_t, Wait> cache;
  return cache;
}
}  // namespace

const Wait& WaitForUtils::WaitFrame() {
  static const Wait wait = Wait::endOfFrame();
  return wait;
}

const Wait& WaitForUtils::WaitForSecond(float time) {
  auto [it, added] = times().try_emplace(keyOf(time));
  if (added) it->second = Wait::seconds(time);
  return it->second;
}

Wait WaitForUtils::WaitForSecondsRealtime(float time) {
  return Wait::realSeconds(time);
}

size_t WaitForUtils::cachedSecondsCount() {
  return times().size();
}

}  // namespace korva::host
