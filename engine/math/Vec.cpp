// Out-of-line vector operations of Vec2.h and Vec3.h.
#include "engine/math/MathUtil.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <algorithm>
#include <cmath>

namespace engine {

float angle(Vec2 a, Vec2 b) {
  const float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the quotient just past 1, where acos returns NaN, hence the clamp.
  return std::acos(clamp(dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float signedAngle(Vec2 a, Vec2 b) {
  const float u = angle(a, b);
  return (a.x * b.y - a.y * b.x) >= 0.0f ? u : -u;
}

Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * clamp01(t); }

Vec2 moveTowards(Vec2 current, Vec2 target, float maxDistance) {
  const Vec2 d = target - current;
  const float m = d.magnitude();
  if (m <= maxDistance || m == 0.0f) return target;
  return current + d / m * maxDistance;
}

Vec2 clampMagnitude(Vec2 v, float maxLength) {
  const float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

Vec3 project(const Vec3& v, const Vec3& onto) {
  const float sq = onto.sqrMagnitude();
  if (sq < 1e-15f) return Vec3{};
  // Dividing by the squared length cancels the length of onto: (3, 4, 0) onto (2, 0, 0) scales it
  // by 6 / 4 = 1.5, giving (3, 0, 0).
  return onto * (dot(v, onto) / sq);
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal) {
  const float sq = planeNormal.sqrMagnitude();
  if (sq < 1e-15f) return v;
  return v - planeNormal * (dot(v, planeNormal) / sq);
}

// normal must be unit, as nothing here divides by its length: (1, -1, 0) off (0, 1, 0) gives (1,
// 1, 0).
Vec3 reflect(const Vec3& v, const Vec3& normal) { return v - normal * (2.0f * dot(v, normal)); }

float angle(const Vec3& from, const Vec3& to) {
  const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  return std::acos(clamp(dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  const float u = angle(from, to);
  return dot(axis, cross(from, to)) < 0.0f ? -u : u;
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  const Vec3 d = target - current;
  const float m = d.magnitude();
  if (m <= maxDistance || m == 0.0f) return target;
  return current + d / m * maxDistance;
}

Vec3 clampMagnitude(const Vec3& v, float maxLength) {
  const float sq = v.sqrMagnitude();
  // Divides by the root directly because normalized() would turn a vector shorter than 1e-5 into
  // zero.
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& currentVelocity, float smoothTime,
                float maxSpeed, float deltaTime) {
  smoothTime = std::fmax(0.0001f, smoothTime);
  if (!(deltaTime > 0.0f)) return current;
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Rational approximation of exp(-x); it stays between 0 and 1 for positive x, so a long step
  // decays instead of blowing up.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  // Limits the length of the whole offset, which keeps its direction: with maxSpeed 10 and
  // smoothTime 0.5 the spring sees a target at most 5 away.
  Vec3 change = clampMagnitude(current - target, maxSpeed * smoothTime);
  const Vec3 originalTo = target;
  const Vec3 clampedTarget = current - change;
  const Vec3 temp = (currentVelocity + change * omega) * deltaTime;
  currentVelocity = (currentVelocity - temp * omega) * e;
  Vec3 output = clampedTarget + (change + temp) * e;
  // Never overshoot the original target.
  if (dot(originalTo - current, output - originalTo) > 0.0f) {
    output = originalTo;
    // output already equals originalTo, so this zeroes the velocity and the next call starts at
    // rest.
    currentVelocity = (output - originalTo) / deltaTime;
  }
  return output;
}

Vec3 slerp(const Vec3& a, const Vec3& b, float t) {
  t = clamp01(t);
  const float la = a.magnitude(), lb = b.magnitude();
  if (la < 1e-6f || lb < 1e-6f) return lerp(a, b, t);
  const Vec3 ua = a / la, ub = b / lb;
  const float d = clamp(dot(ua, ub), -1.0f, 1.0f);
  const float theta = std::acos(d) * t;
  // The part of ub at right angles to ua; once unit, the two span the plane of the turn. (2, 0, 0)
  // to (0, 4, 0) at t = 0.5 turns 45 degrees at length 3.
  Vec3 rel = ub - ua * d;
  if (rel.sqrMagnitude() < 1e-12f) {
    if (d > 0.0f) return lerp(a, b, t);  // same direction: only the length changes
    rel = anyPerpendicular(ua);          // opposite: turn about any perpendicular axis
  }
  rel = rel.normalized();
  const float len = la + (lb - la) * t;
  return (ua * std::cos(theta) + rel * std::sin(theta)) * len;
}

Vec3 rotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxMagnitude) {
  const float lc = current.magnitude(), lt = target.magnitude();
  if (lc < 1e-6f || lt < 1e-6f) return moveTowards(current, target, maxMagnitude);
  const float total = angle(current, target) * kDeg2Rad;
  // The limit becomes a fraction of the whole turn: 30 of 90 degrees gives 1/3. A negative limit
  // gives a negative t, which slerp clamps to 0.
  const float t = total > 1e-9f ? std::fmin(1.0f, maxRadians / total) : 1.0f;
  const Vec3 dir = slerp(current / lc, target / lt, t).normalized();
  return dir * moveTowards(lc, lt, maxMagnitude);
}

void orthoNormalize(Vec3& a, Vec3& b) {
  a = a.normalized();
  if (a == Vec3{}) a = Vec3::forward();
  // Needs the final, unit a; a b that is zero or parallel to a leaves nothing here and takes the
  // fallback.
  b = projectOnPlane(b, a).normalized();
  if (b == Vec3{}) b = anyPerpendicular(a);
}

Vec3 anyPerpendicular(const Vec3& v) {
  Vec3 p = cross(v, Vec3::right());
  // Within about 1e-4 radians of the x axis the first product is too small to give a direction; up
  // is perpendicular to that axis.
  if (p.sqrMagnitude() < 1e-8f * std::fmax(v.sqrMagnitude(), 1e-12f)) p = cross(v, Vec3::up());
  p = p.normalized();
  return p == Vec3{} ? Vec3::right() : p;
}

}  // namespace engine
