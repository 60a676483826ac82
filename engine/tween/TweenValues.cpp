/*
 * Blends two rotations at an even turning rate and scales the result back to unit length.
 */
#include "engine/tween/TweenValues.h"

namespace korva::tweenvalues {

Quaternion lerp(Quaternion a, Quaternion b, float t) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // Negating all four parts leaves the rotation the same, but makes the blend take the shorter
  // arc.
  if (dot < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  Quaternion q;
  // For nearly equal ends sin(theta) approaches 0, so a straight blend avoids dividing by it.
  if (dot > 0.9995f) {
    q = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  } else {
    float theta = std::acos(dot);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    q = {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  }
  float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return n > 0 ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : b;
}

}  // namespace korva::tweenvalues
