/*
 * Builds and applies the matrices that place objects and project them for a camera. trs() is the
 * base: translation, scaling and view all go through it, and view then inverts the result. Since
 * vectors are columns, a product applies its right-hand factor first, so projection * view * model
 * takes a point from model space to clip space. The three multiply methods differ in how much of
 * the matrix they use: all of it, the affine part, or the upper 3x3 alone.
 */
#include "engine/math/Mat4.h"

#include "engine/math/MathUtil.h"

#include <cmath>

namespace engine {

Mat4 Mat4::trs(const Vec3& t, const Quat& r0, const Vec3& s) {
  // Normalized first, because the formulas below hold for unit quaternions and any other length
  // would distort the rotation.
  const Quat r = r0.normalized();
  const float xx = r.x * r.x, yy = r.y * r.y, zz = r.z * r.z;
  const float xy = r.x * r.y, xz = r.x * r.z, yz = r.y * r.z;
  const float wx = r.w * r.x, wy = r.w * r.y, wz = r.w * r.z;
  Mat4 o;
  // Each column is a rotated axis times its scale. For 90 degrees about z, zz and wz are both 0.5,
  // so column 0 is (0, 1, 0) * s.x: the x axis turns onto +y.
  o.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
  o.m[0][1] = (2 * (xy + wz)) * s.x;
  o.m[0][2] = (2 * (xz - wy)) * s.x;
  o.m[0][3] = 0;
  o.m[1][0] = (2 * (xy - wz)) * s.y;
  o.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
  o.m[1][2] = (2 * (yz + wx)) * s.y;
  o.m[1][3] = 0;
  o.m[2][0] = (2 * (xz + wy)) * s.z;
  o.m[2][1] = (2 * (yz - wx)) * s.z;
  o.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
  o.m[2][3] = 0;
  o.m[3][0] = t.x;
  o.m[3][1] = t.y;
  o.m[3][2] = t.z;
  o.m[3][3] = 1;
  return o;
}

Mat4 Mat4::translation(const Vec3& t) { return trs(t, Quat::identity(), Vec3::one()); }
Mat4 Mat4::scaling(const Vec3& s) { return trs(Vec3{}, Quat::identity(), s); }

// Needs a non-zero aspect and zNear different from zFar, since both are divided by. A 90 degree
// field of view gives f = 1.
Mat4 Mat4::perspective(float fovYDeg, float aspect, float zNear, float zFar) {
  const float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
  Mat4 o;
  o.m[0][0] = f / aspect;
  o.m[1][1] = f;
  o.m[2][2] = (zFar + zNear) / (zFar - zNear);
  // With zNear 1 and zFar 3 this is 2 and m[3][2] is -3. A point at z = 1 gets depth (2 - 3) / 1 =
  // -1, and one at z = 3 gets (6 - 3) / 3 = 1.
  o.m[2][3] = 1.0f;
  // Copies view-space z into w, which makes the later divide shrink distant points.
  o.m[3][2] = -2.0f * zFar * zNear / (zFar - zNear);
  // A new Mat4 starts as identity, so its 1 here has to be cleared or w would become z + 1.
  o.m[3][3] = 0.0f;
  return o;
}

Mat4 Mat4::view(const Vec3& eye, const Quat& rotation) {
  // The camera's world placement is inverted, so a point at eye lands on the origin; unit scale
  // keeps distances unchanged.
  return trs(eye, rotation, Vec3::one()).inverse();
}

Mat4 Mat4::operator*(const Mat4& b) const {
  Mat4 o;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k][r] * b.m[c][k];
      o.m[c][r] = s;
    }
  return o;
}

Vec3 Mat4::multiplyPoint(const Vec3& p) const {
  const float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
  const float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
  const float z = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
  const float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
  // A point with w = 0 has no finite projection, so its coordinates are returned undivided.
  if (w == 0.0f) return {x, y, z};
  return {x / w, y / w, z / w};
}

// Skips the bottom row, so it matches multiplyPoint() only where that row is (0, 0, 0, 1), as
// trs() leaves it; a perspective matrix needs the divide.
Vec3 Mat4::multiplyPoint3x4(const Vec3& p) const {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves out the translation column, as suits directions and offsets; scale still applies, so the
// length can change.
Vec3 Mat4::multiplyVector(const Vec3& v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Mat4 Mat4::transposed() const {
  Mat4 o;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) o.m[c][r] = m[r][c];
  return o;
}

Mat4 Mat4::inverse() const {
  // Cofactor expansion on the flat column-major array.
  const float* a = &m[0][0];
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
  // The determinant reuses four cofactors already computed. For a scale of (2, 4, 5), inv[0] is 4
  // * 5 * 1 = 20 and det is 2 * 20 = 40, so the first output is 20 / 40 = 0.5.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 o;
  float* out = &o.m[0][0];
  // Only an exact zero counts as singular; a nearly singular matrix is still divided and can give
  // very large entries.
  if (det == 0.0f) {
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    return o;
  }
  const float invDet = 1.0f / det;
  for (int i = 0; i < 16; ++i) out[i] = inv[i] * invDet;
  return o;
}

}  // namespace engine
