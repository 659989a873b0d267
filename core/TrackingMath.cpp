#include "core/TrackingMath.h"

#include <cmath>

namespace tracking {

namespace {
constexpr float kRad2Deg = 57.29577951308232f;
// Below this squared norm a quaternion has no usable direction.
constexpr float kMinSqrNorm = 1e-12f;
}  // namespace

bool isUsableRotation(const engine::Quat& q) {
  return q.isFinite() && engine::Quat::dot(q, q) > kMinSqrNorm;
}

bool rotationErrorDegrees(const engine::Quat& to, const engine::Quat& from, engine::Vec3& error) {
  error = {};
  if (!isUsableRotation(to) || !isUsableRotation(from)) return false;
  // For a non-unit from, inverse(from) is conjugate / |from|^2: a positive scale of the product,
  // which changes neither the axis nor atan2's angle.
  const engine::Quat q = to * from.conjugate();
  if (!q.isFinite()) return false;
  const engine::Vec3 v{q.x, q.y, q.z};
  const float s = v.magnitude();
  if (!(s > 1e-20f)) return true;  // identity (or its negative): no error
  float angle = 2.0f * std::atan2(s, q.w) * kRad2Deg;  // 0..360
  if (angle > 180.0f) angle -= 360.0f;
  if (angle < -180.0f) angle += 360.0f;
  error = v * (angle / s);
  return true;
}

}  // namespace tracking
