#include "engine/math/Quat.h"

#include "engine/math/MathUtil.h"

#include <cmath>

namespace engine {

Quat Quat::angleAxis(float angleDeg, const Vec3& axis) {
  const Vec3 n = axis.normalized();
  if (n == Vec3{}) return identity();
  const float h = angleDeg * kDeg2Rad * 0.5f;
  const float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::euler(float ex, float ey, float ez) {
  const float hx = ex * kDeg2Rad * 0.5f, hy = ey * kDeg2Rad * 0.5f, hz = ez * kDeg2Rad * 0.5f;
  const Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
  const Quat qy{0, std::sin(hy), 0, std::cos(hy)};
  const Quat qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;  // z first, then x, then y
}

Quat Quat::fromToRotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = from.normalized(), b = to.normalized();
  if (a == Vec3{} || b == Vec3{}) return identity();
  // (a x b, 1 + a.b) normalised is the turn from a to b. Both parts come from h = a + b:
  // a x h = a x b and |h|^2 / 2 = 1 + a.b for unit vectors. Near-opposite vectors make h small
  // but exact, where 1 + dot(a, b) and cross(a, b) would lose most of their digits; near-equal
  // vectors keep their small turn instead of snapping to identity.
  const Vec3 h = a + b;
  const float hh = h.sqrMagnitude();
  if (hh < 1e-12f) {
    const Vec3 axis = anyPerpendicular(a);
    return {axis.x, axis.y, axis.z, 0.0f};  // 180 degrees
  }
  const Vec3 c = cross(a, h);
  return Quat{c.x, c.y, c.z, 0.5f * hh}.normalized();
}

Quat Quat::lookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = forward.normalized();
  if (f == Vec3{}) return identity();
  Vec3 r = cross(up, f);
  if (r.sqrMagnitude() < 1e-10f) return fromToRotation(Vec3::forward(), f);
  r = r.normalized();
  const Vec3 u = cross(f, r);
  // Rotation matrix with columns r, u, f, converted to a quaternion.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quat Quat::normalized() const {
  const float n = norm();
  if (!(n > 1e-12f) || !std::isfinite(n)) return identity();
  const float inv = 1.0f / n;  // one division, four products
  return {x * inv, y * inv, z * inv, w * inv};
}

Quat Quat::inverse() const {
  const float sq = x * x + y * y + z * z + w * w;
  if (sq == 0.0f) return *this;
  return {-x / sq, -y / sq, -z / sq, w / sq};
}

Vec3 Quat::eulerAngles() const {
  const Quat q = normalized();
  // Rotation matrix entries needed for R = Ry * Rx * Rz.
  const float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  const float m01 = 2 * (q.x * q.y - q.w * q.z);
  const float m02 = 2 * (q.x * q.z + q.w * q.y);
  const float m12 = 2 * (q.y * q.z - q.w * q.x);
  const float m20 = 2 * (q.x * q.z - q.w * q.y);
  const float m21 = 2 * (q.y * q.z + q.w * q.x);
  const float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float ex, ey, ez;
  const float sx = clamp(-m12, -1.0f, 1.0f);
  const float cx = std::sqrt(m02 * m02 + m22 * m22);  // |cos x|
  if (cx > 1e-5f) {
    // atan2 keeps x exact near +-90, where asin loses half its digits.
    ex = std::atan2(sx, cx);
    ey = std::atan2(m02, m22);
    // z from Ry(-y) * R = Rx(x) * Rz(z), whose first row is (cos z, -sin z, 0): near +-90 pitch
    // y is noisy, and this z absorbs that noise so the rotation read back stays exact.
    const float cy = std::cos(ey), sy = std::sin(ey);
    ez = std::atan2(sy * m21 - cy * m01, cy * m00 - sy * m20);
  } else {
    // Gimbal lock: x at +-90 degrees; put all of the remaining turn into y.
    ex = sx > 0 ? kPi * 0.5f : -kPi * 0.5f;
    ez = 0.0f;
    ey = sx > 0 ? std::atan2(m01, m00) : std::atan2(-m01, m00);
  }
  auto fold = [](float rad) {
    float d = rad * kRad2Deg;
    d = repeat(d, 360.0f);
    return d >= 360.0f ? 0.0f : d;
  };
  return {fold(ex), fold(ey), fold(ez)};
}

void Quat::toAngleAxis(float& angleDeg, Vec3& axis) const {
  const Quat q = normalized();
  const float w1 = clamp(q.w, -1.0f, 1.0f);
  angleDeg = 2.0f * std::acos(w1) * kRad2Deg;
  const float s = std::sqrt(std::fmax(0.0f, 1.0f - w1 * w1));
  if (s < 1e-6f) {
    axis = Vec3::right();
    angleDeg = (w1 > 0.0f) ? 0.0f : angleDeg;
    return;
  }
  axis = Vec3{q.x / s, q.y / s, q.z / s};
}

float Quat::angle(const Quat& a, const Quat& b) {
  const float d = std::fmin(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat Quat::slerp(const Quat& a, const Quat& b, float t) { return slerpUnclamped(a, b, clamp01(t)); }

Quat Quat::slerpUnclamped(const Quat& a0, const Quat& b0, float t) {
  const Quat a = a0.normalized();
  Quat b = b0.normalized();
  float d = dot(a, b);
  if (d < 0.0f) {  // shortest way
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float wa, wb;
  if (d > 0.9995f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    wa = std::sin((1.0f - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .normalized();
}

Quat Quat::lerp(const Quat& a0, const Quat& b0, float t) {
  t = clamp01(t);
  const Quat a = a0.normalized();
  Quat b = b0.normalized();
  if (dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
              a.w + (b.w - a.w) * t}
      .normalized();
}

Quat Quat::rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float total = angle(from, to);
  if (total == 0.0f) return to.normalized();
  return slerpUnclamped(from, to, std::fmin(1.0f, maxDegrees / total));
}

}  // namespace engine
