/*
 * Does the engine's rotation, matrix and smoothing arithmetic. Vectors are columns, so in a
 * product of quaternions or matrices the right factor acts first, and Euler and eulerAngles both
 * rely on that order. Angles arrive in degrees and become radians just before the trigonometry.
 * The matrix builders start from the identity that Matrix4x4 defaults to and write only the
 * entries they need to change. The one value carried between calls is the velocity that
 * SmoothDamp's caller passes back in.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cfloat>

namespace korva {

Color32 Color32::from(Color c) {
  // Truncation turns 0.5 into 127, and only a channel of 1 or more reaches 255.
  auto ch = [](float v) { return static_cast<unsigned char>(std::clamp(v, 0.f, 1.f) * 255.f); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Example: from 0 to 10 at rest, with smoothTime 1, deltaTime 0.1 and no speed limit, omega is 2,
// decay about 0.819, change -10 and temp -2, so velocity becomes about 3.28 and the result is 10 -
// 12 * 0.819, about 0.17.
float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  if (!(deltaTime > 0)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  // exp(-omega * dt) by its Taylor approximation, exact enough for any frame length.
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  // The speed limit shortens the distance the spring sees: with maxSpeed 5 and smoothTime 1, a gap
  // of 10 is cut to 5 and the spring aims at a goal 5 away.
  float maxChange = maxSpeed * smoothTime;
  change = std::clamp(change, -maxChange, maxChange);
  float goal = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = goal + (change + temp) * decay;
  // A spring that would pass the target stops on it.
  if ((target - current > 0) == (output > target)) {
    output = target;
    // Keeping the speed would carry the next call past the target.
    velocity = 0;
  }
  return output;
}

bool Mathf::Approximately(float a, float b) {
  // The margin is a millionth of the larger magnitude, so 1000 and 1000.0005 match. The FLT_MIN
  // floor keeps it above zero, since the strict comparison would otherwise reject 0 against 0.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_MIN * 8);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.normalized();
  float half = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(Vector3 e) {
  Quaternion qx = AngleAxis(e.x, {1, 0, 0});
  Quaternion qy = AngleAxis(e.y, {0, 1, 0});
  Quaternion qz = AngleAxis(e.z, {0, 0, 1});
  return qy * qx * qz;
}

Vector3 Quaternion::eulerAngles() const {
  // Entries of the rotation matrix R = Ry * Rx * Rz. Near x = +-90 degrees asin(-m12) loses most of its
  // precision, so x comes from atan2 with cos x taken from the entries that scale with it.
  float m12 = 2 * (y * z - w * x);
  float m02 = 2 * (x * z + w * y), m22 = 1 - 2 * (x * x + y * y);
  float m10 = 2 * (x * y + w * z), m11 = 1 - 2 * (x * x + z * z);
  // cx is the size of cos x and never negative, so x lies within -90 to 90 before wrapping. A
  // larger angle returns as an equal rotation: Euler(120, 0, 0) reads back as about (60, 180,
  // 180).
  float cx = std::sqrt(m02 * m02 + m22 * m22);
  float ax = std::atan2(-m12, cx), ay, az;
  if (cx > 1e-4f) {
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Gimbal lock: only y - z (or y + z) is defined; put it all in y.
    ay = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
    // With z at 0 the first matrix column is (cos y, 0, -sin y), which gave ay above; angles (90,
    // 30, 10) come back as about (90, 20, 0).
    az = 0;
  }
  auto wrap = [](float rad) {
    float d = std::fmod(rad * kRad2Deg, 360.f);
    if (d < 0) d += 360.f;
    // Adding 360 to a tiny negative angle can round to 360 itself, which must not be returned.
    if (d >= 359.9995f) d = 0;
    return d;
  };
  return {wrap(ax), wrap(ay), wrap(az)};
}

Quaternion Quaternion::operator*(const Quaternion& q) const {
  return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
          w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
}

// For a unit quaternion this equals q * v * inverse(q) with less work. Turning (0, 0, 1) by 90
// degrees about y: t is (1.414, 0, 0), t * w is (1, 0, 0), the last cross product is (0, 0, -1),
// and the sum is (1, 0, 0).
Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.f;
  return v + t * w + Vector3::Cross(u, t);
}

// Equals translate * rotate * scale: each rotation column is multiplied by one scale component, so
// scaling comes before turning. The formulas need q to be of unit length.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
  Matrix4x4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.at(0, 0) = (1 - 2 * (yy + zz)) * s.x;
  r.at(1, 0) = 2 * (xy + wz) * s.x;
  r.at(2, 0) = 2 * (xz - wy) * s.x;
  r.at(0, 1) = 2 * (xy - wz) * s.y;
  r.at(1, 1) = (1 - 2 * (xx + zz)) * s.y;
  r.at(2, 1) = 2 * (yz + wx) * s.y;
  r.at(0, 2) = 2 * (xz + wy) * s.z;
  r.at(1, 2) = 2 * (yz - wx) * s.z;
  r.at(2, 2) = (1 - 2 * (xx + yy)) * s.z;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

// The view looks down negative z: z of -n maps to -1 and z of -f to 1. Opposite planes must
// differ, as their distance is a divisor.
Matrix4x4 Matrix4x4::Ortho(float l, float r, float b, float t, float n, float f) {
  Matrix4x4 m;
  m.at(0, 0) = 2 / (r - l);
  m.at(1, 1) = 2 / (t - b);
  m.at(2, 2) = -2 / (f - n);
  m.at(0, 3) = -(r + l) / (r - l);
  m.at(1, 3) = -(t + b) / (t - b);
  m.at(2, 3) = -(f + n) / (f - n);
  return m;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float n, float f) {
  Matrix4x4 m;
  float c = 1 / std::tan(fov * kDeg2Rad / 2);
  m.at(0, 0) = c / aspect;
  m.at(1, 1) = c;
  m.at(2, 2) = -(f + n) / (f - n);
  m.at(2, 3) = -2 * f * n / (f - n);
  m.at(3, 2) = -1;
  // The identity's 1 here would add to w, which must be exactly -z for the perspective divide.
  m.at(3, 3) = 0;
  return m;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, col);
      r.at(row, col) = sum;
    }
  return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
  float in[4] = {v.x, v.y, v.z, v.w}, out[4];
  for (int row = 0; row < 4; ++row)
    out[row] = at(row, 0) * in[0] + at(row, 1) * in[1] + at(row, 2) * in[2] + at(row, 3) * in[3];
  return {out[0], out[1], out[2], out[3]};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
  // Affine matrices leave w at 1 and need no divide; a w of 0 cannot be divided by.
  if (r.w != 0 && r.w != 1) return {r.x / r.w, r.y / r.w, r.z / r.w};
  return {r.x, r.y, r.z};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  Vector4 r = *this * Vector4{v.x, v.y, v.z, 0};
  return {r.x, r.y, r.z};
}

Matrix4x4 Matrix4x4::inverse() const {
  // Cofactor expansion; a singular matrix gives the identity.
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // The adjugate's first row times the matrix's first column is the determinant, so the cofactors
  // above are reused.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 r;
  if (det == 0) return r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

}  // namespace korva
