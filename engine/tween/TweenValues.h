#pragma once
// How each kind of tweened value blends between two ends and steps on for incremental loops.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Math.h"

namespace korva::tweenvalues {

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline double lerp(double a, double b, float t) { return a + (b - a) * double(t); }
inline int lerp(int a, int b, float t) { return int(std::lround(double(a) + double(b - a) * double(t))); }
inline unsigned lerp(unsigned a, unsigned b, float t) {
  return unsigned(std::llround(double(a) + (double(b) - double(a)) * double(t)));
}
inline int64_t lerp(int64_t a, int64_t b, float t) {
  return int64_t(std::llround(double(a) + (double(b) - double(a)) * double(t)));
}
inline Rect lerp(Rect a, Rect b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
          a.height + (b.height - a.height) * t};
}
// Text types itself out: the first share of the end text's characters (bytes), then the rest of the start.
inline std::string lerp(const std::string& a, const std::string& b, float t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  size_t n = size_t(std::lround(double(b.size()) * double(t)));
  return b.substr(0, n) + (a.size() > n ? a.substr(n) : std::string());
}
inline Vector2 lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
inline Vector3 lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
inline Vector4 lerp(Vector4 a, Vector4 b, float t) {
  return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t)};
}
inline Color lerp(Color a, Color b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}
// Spherical blend along the shorter arc; eased values past 1 (back, elastic) extrapolate the arc.
Quaternion lerp(Quaternion a, Quaternion b, float t);

// The end after `loops` more loops of the change from a to b (incremental loops).
template <class T>
T shift(T a, T b, T v, int loops) {
  for (int i = 0; i < loops; ++i) v = v + (b - a);
  return v;
}
inline Vector4 shift(Vector4 a, Vector4 b, Vector4 v, int loops) {
  float n = float(loops);
  return {v.x + (b.x - a.x) * n, v.y + (b.y - a.y) * n, v.z + (b.z - a.z) * n, v.w + (b.w - a.w) * n};
}
inline Color shift(Color a, Color b, Color v, int loops) {
  float n = float(loops);
  return {v.r + (b.r - a.r) * n, v.g + (b.g - a.g) * n, v.b + (b.b - a.b) * n, v.a + (b.a - a.a) * n};
}
inline Rect shift(Rect a, Rect b, Rect v, int loops) {
  float n = float(loops);
  return {v.x + (b.x - a.x) * n, v.y + (b.y - a.y) * n, v.width + (b.width - a.width) * n,
          v.height + (b.height - a.height) * n};
}
// Text has no step to add: each loop types the same text again.
inline std::string shift(const std::string&, const std::string&, std::string v, int) { return v; }
inline Quaternion shift(Quaternion a, Quaternion b, Quaternion v, int loops) {
  Quaternion step = b * a.inverse();
  for (int i = 0; i < loops; ++i) v = step * v;
  return v;
}
template <>
inline float shift(float a, float b, float v, int loops) { return v + (b - a) * float(loops); }
template <>
inline double shift(double a, double b, double v, int loops) { return v + (b - a) * double(loops); }
template <>
inline int shift(int a, int b, int v, int loops) { return v + (b - a) * loops; }

// The end value of a relative tween.
template <class T>
T relativeEnd(T start, T by) { return start + by; }
inline Vector4 relativeEnd(Vector4 s, Vector4 by) { return {s.x + by.x, s.y + by.y, s.z + by.z, s.w + by.w}; }
inline Color relativeEnd(Color s, Color by) { return {s.r + by.r, s.g + by.g, s.b + by.b, s.a + by.a}; }
inline Quaternion relativeEnd(Quaternion s, Quaternion by) { return by * s; }
inline Rect relativeEnd(Rect s, Rect by) { return {s.x + by.x, s.y + by.y, s.width + by.width, s.height + by.height}; }

}  // namespace korva::tweenvalues
