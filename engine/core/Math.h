#pragma once
// Value types shared by the engine: vectors, quaternion, colour, rectangle, 4x4 matrix.
#include <cmath>
#include <limits>

namespace korva {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // No check for zero: dividing by 0 gives infinities or NaN, as float division does.
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  constexpr Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  constexpr bool operator==(const Vector2&) const = default;
  // Component-wise product
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // A Vector2 converts silently, with z set to 0. The way back is explicit because it drops z.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
  constexpr explicit operator Vector2() const { return {x, y}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  constexpr bool operator==(const Vector3&) const = default;
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Right-handed order: the cross product of x (1, 0, 0) and y (0, 1, 0) is z (0, 0, 1), and
  // swapping the arguments flips the sign.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  Vector3 normalized() const {
    float m = magnitude();
    // A vector of almost no length gives zero instead of a division that could yield NaN, so the
    // result has length 1 or 0. AngleAxis uses this for its axis.
    return m > 1e-12f ? *this / m : Vector3{};
  }
};

struct Vector4 {
  // w starts at 0, so a point needs w = 1 set explicitly for a matrix to translate it.
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Vector4&) const = default;
};

// Channels are floats with no clamping here; values beyond 0..1 are kept until Color32::from
// limits them.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  // Tints channel by channel, alpha included: an alpha of 0.5 times 0.5 gives 0.25.
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// 8-bit RGBA colour as vertex streams and textures store it.
struct Color32 {
  unsigned char r = 0, g = 0, b = 0, a = 255;
  constexpr bool operator==(const Color32&) const = default;
  // Clamps each channel to 0..1, multiplies by 255 and truncates.
  static Color32 from(Color c);
  // Dividing by 255 maps 255 to exactly 1, and 127 to about 0.498.
  Color toColor() const { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
};

// x and y are the minimum corner as long as width and height are not negative.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  // The minimum edges belong to the rectangle and the maximum edges do not, so of two that share
  // an edge only one contains a point on it. Rect(0, 0, 10, 10) contains (0, 0) but not (10, 5),
  // and a zero or negative size contains nothing.
  constexpr bool Contains(Vector2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  constexpr bool operator==(const Rect&) const = default;
};

struct Quaternion {
  // w = 1 with a zero vector part is the rotation by nothing, which identity() relies on.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quaternion&) const = default;
  static constexpr Quaternion identity() { return {}; }
  // Rotation by Euler angles in degrees, applied z, then x, then y.
  static Quaternion Euler(Vector3 degrees);
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const;
  // This is the conjugate, which undoes the rotation only for a quaternion of unit length; no
  // division by the length takes place.
  Quaternion inverse() const { return {-x, -y, -z, w}; }
  Quaternion operator*(const Quaternion& q) const;
  Vector3 operator*(Vector3 v) const;
};

// Column-major 4x4 matrix for transforms and cameras.
struct Matrix4x4 {
  // The identity. TRS, Ortho and Perspective count on it for the entries they do not write, and
  // inverse returns it for a singular matrix.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Columns lie one after another: at(0, 3), the x translation, is m[12], and at(3, 0) is m[3].
  // Indexes must be 0 to 3, as nothing checks them.
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector3 MultiplyPoint(Vector3 p) const;   // with perspective divide
  Vector3 MultiplyVector(Vector3 v) const;  // ignores translation
  Vector4 operator*(Vector4 v) const;
  Matrix4x4 inverse() const;
};

// Factors to multiply by: 90 * kDeg2Rad is about 1.5708. The functions here take degrees, and the
// conversion happens inside them.
constexpr float kDeg2Rad = 3.14159265358979323846f / 180.f;
constexpr float kRad2Deg = 180.f / 3.14159265358979323846f;

// Scalar helpers the engine and the host share.
struct Mathf {
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Moves `current` toward `target` as a critically damped spring that gets there in about `smoothTime`
  // seconds, no faster than `maxSpeed` units a second and never past the target; `velocity` carries the
  // spring's speed from one call to the next. A step of no time changes nothing.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                          float deltaTime);
  // True when two floats are equal within the rounding of the larger one (a tiny margin near zero).
  static bool Approximately(float a, float b);
};

}  // namespace korva
