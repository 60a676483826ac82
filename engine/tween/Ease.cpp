/*
 * Offers the inline easing formulas as an ordinary function, and turns a curve into its name.
 */
#include "engine/tween/Ease.h"

#include "engine/tween/EaseCurves.h"

namespace korva {

float evaluateEase(Ease ease, float t) {
  return easeShare(ease, t);
}

const char* easeName(Ease ease) {
  // Indexed by the enumerator's value, so the order must match Ease exactly: OutQuad is 5 and
  // finds "OutQuad". A curve inserted in one list alone shifts the later names.
  static const char* const kNames[] = {
      "Linear",    "InSine",     "OutSine",      "InOutSine",  "InQuad",    "OutQuad",    "InOutQuad",
      "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",    "OutQuart",  "InOutQuart", "InQuint",
      "OutQuint",  "InOutQuint", "InExpo",       "OutExpo",    "InOutExpo", "InCirc",     "OutCirc",
      "InOutCirc", "InElastic",  "OutElastic",   "InOutElastic", "InBack",  "OutBack",    "InOutBack",
      "InBounce",  "OutBounce",  "InOutBounce"};
  // A value beyond the table's 31 names yields "Linear", just as easeShare falls back to returning
  // t.
  auto i = size_t(ease);
  return i < sizeof(kNames) / sizeof(kNames[0]) ? kNames[i] : "Linear";
}

}  // namespace korva
