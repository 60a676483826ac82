#pragma once
// The easing curves' formulas, inline: the public evaluateEase and the running tweens' pass share them.
#include <cmath>
#include <numbers>

#include "engine/tween/Ease.h"

namespace korva {

namespace ease_detail {
inline constexpr float kPi = std::numbers::pi_v<float>;
// Overshoot of the back curves (about 10 % past the end) and period of the elastic ones.
inline constexpr float kBack = 1.70158f;
inline constexpr float kBackInOut = kBack * 1.525f;

inline float outBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// In-out from an in curve: the first half runs the curve, the second half its mirror.
template <class F>
inline float inOut(float t, F in) {
  return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}
}  // namespace ease_detail

// The eased share at progress t; inline so that the running tweens' pass evaluates it in its own loop.
[[gnu::always_inline]] inline float easeShare(Ease ease, float t) {
  using namespace ease_detail;
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  auto power = [](int n) { return [n](float x) { return std::pow(x, float(n)); }; };
  auto sine = [](float x) { return 1 - std::cos(x * kPi / 2); };
  auto expo = [](float x) { return x <= 0 ? 0.f : std::pow(2.f, 10 * x - 10); };
  auto circ = [](float x) { return 1 - std::sqrt(1 - x * x); };
  auto back = [](float x) { return (kBack + 1) * x * x * x - kBack * x * x; };
  auto elastic = [](float x) {
    return -std::pow(2.f, 10 * x - 10) * std::sin((x * 10 - 10.75f) * (2 * kPi / 3));
  };
  auto bounce = [](float x) { return 1 - outBounce(1 - x); };
  auto out = [t](auto in) { return 1 - in(1 - t); };
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return sine(t);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return power(2)(t);
    case Ease::OutQuad: return out(power(2));
    case Ease::InOutQuad: return inOut(t, power(2));
    case Ease::InCubic: return power(3)(t);
    case Ease::OutCubic: return out(power(3));
    case Ease::InOutCubic: return inOut(t, power(3));
    case Ease::InQuart: return power(4)(t);
    case Ease::OutQuart: return out(power(4));
    case Ease::InOutQuart: return inOut(t, power(4));
    case Ease::InQuint: return power(5)(t);
    case Ease::OutQuint: return out(power(5));
    case Ease::InOutQuint: return inOut(t, power(5));
    case Ease::InExpo: return expo(t);
    case Ease::OutExpo: return out(expo);
    case Ease::InOutExpo: return inOut(t, expo);
    case Ease::InCirc: return circ(t);
    case Ease::OutCirc: return out(circ);
    case Ease::InOutCirc: return inOut(t, circ);
    case Ease::InElastic: return elastic(t);
    case Ease::OutElastic: return out(elastic);
    case Ease::InOutElastic: return inOut(t, elastic);
    case Ease::InBack: return back(t);
    case Ease::OutBack: return out(back);
    case Ease::InOutBack:
      return inOut(t, [](float x) { return (kBackInOut + 1) * x * x * x - kBackInOut * x * x; });
    case Ease::InBounce: return bounce(t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return inOut(t, bounce);
  }
  return t;
}

}  // namespace korva
