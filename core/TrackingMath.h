#pragma once
// Small frame and rotation helpers shared by the trackers. Directions only (no scale or
// translation); the quaternions are the unit rotations of transforms and bodies.
#include "engine/math/Float4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Ref.h"

#include <cmath>

namespace tracking {

// Ref::get() for optional references that are usually empty: an unset handle skips the
// slot-table lookup (a call per resolve, paid per tracker per step).
template <class T>
T* resolve(const engine::Ref<T>& r) {
  return r.rawSlot() != 0 ? r.get() : nullptr;
}

// v expressed in the frame whose world rotation is q (inverse direction transform).
inline engine::Vec3 toFrame(const engine::Quat& q, const engine::Vec3& v) { return q.conjugate() * v; }
// v given in the frame whose world rotation is q, turned into world space.
inline engine::Vec3 fromFrame(const engine::Quat& q, const engine::Vec3& v) { return q * v; }

// Zeroes the components whose keep flag is false.
inline engine::Vec3 maskAxes(engine::Vec3 v, bool keepX, bool keepY, bool keepZ) {
  if (!keepX) v.x = 0;
  if (!keepY) v.y = 0;
  if (!keepZ) v.z = 0;
  return v;
}

// True when q can stand for an orientation: finite and not (near) zero. The trackers start
// with a zero compared orientation, whose inverse is undefined.
inline bool isUsableRotation(const engine::Quat& q);

// Rotation error that carries `from` onto `to` (to * inverse(from)) as axis * angle, angle in
// degrees taken the shorter way, within [-180, 180] (270 about a becomes -90 about a).
// Returns false, with error zero, when either rotation is unusable (see isUsableRotation). The
// angle comes from the arc tangent of the vector and scalar parts, which needs no clamp, stays
// exact near identity and is never NaN for usable inputs.
inline bool rotationErrorDegrees(const engine::Quat& to, const engine::Quat& from, engine::Vec3& error);
// The same on four-lane values (quaternions as x, y, z, w; the error with lane w zero), bit for
// bit, for callers that keep their poses in that form.
inline bool rotationErrorDegrees(engine::f4::Float4 to, engine::f4::Float4 from, engine::f4::Float4& error);

// --- definitions (inline: called per tracker per step, and their square root and arc tangent
// overlap with the caller's work only when inlined) ---
namespace detail {
inline constexpr float kRad2Deg = 57.29577951308232f;
inline constexpr float kMinSqrNorm = 1e-12f;  // below this a quaternion has no direction
inline constexpr float kMaxSqrNorm = 1e30f;   // up to this, products of two stay far from overflow
inline constexpr float kTanPi8 = 0.41421356237309503f;
inline constexpr float kTan3Pi8 = 2.414213562373095f;
inline constexpr float kPi4 = 0.7853981633974483f;
inline constexpr float kPi2 = 1.5707963267948966f;
// atan(x) for |x| <= tan(pi/8): minimax odd polynomial, relative error under 2e-7.
inline float atanReduced(float x) {
  const float z = x * x;
  return (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * x + x;
}
}  // namespace detail

inline bool isUsableRotation(const engine::Quat& q) {
  return q.isFinite() && engine::Quat::dot(q, q) > detail::kMinSqrNorm;
}

inline bool rotationErrorDegrees(engine::f4::Float4 to, engine::f4::Float4 from, engine::f4::Float4& error) {
  using namespace engine::f4;
  // Fast acceptance: a squared norm in (kMinSqrNorm, kMaxSqrNorm] has four finite components
  // (a NaN fails the comparison, an infinity makes the sum infinite), and with both inputs that
  // small the product below cannot overflow. Anything else takes the exact checks.
  const float tt = dot4(to, to), ff = dot4(from, from);
  const bool fast = tt > detail::kMinSqrNorm && tt <= detail::kMaxSqrNorm && ff > detail::kMinSqrNorm &&
                    ff <= detail::kMaxSqrNorm;
  if (!fast) {
    engine::Quat t, f;
    store4(t, to);
    store4(f, from);
    if (!isUsableRotation(t) || !isUsableRotation(f)) {
      error = zero();
      return false;
    }
  }
  // For a non-unit from, inverse(from) is conjugate / |from|^2: a positive scale of the product,
  // which changes neither the axis nor the angle.
  Float4 q = mulConjugate(to, from);
  if (!fast) {
    engine::Quat c;
    store4(c, q);
    if (!c.isFinite()) {
      error = zero();
      return false;
    }
  }
  // q and -q are the same rotation; with w >= 0 the angle is already the shorter way (0..180),
  // which equals "angle in 0..360, minus 360 above 180" without its cancellation near 360.
  q = withPositiveW(q);
  const Float4 v = xyz(q);
  const float w = lane3(q);
  const float s = length3(v);
  if (!(s > 1e-20f)) {  // identity: no error
    error = zero();
    return true;
  }
  // Half angle atan2(s, w) in 0..pi/2 (s > 0, w >= 0). Trackers spend most steps close to their
  // target, where the odd series of atan(s / w) to the 7th power is exact in float (the first
  // dropped term is under 1.2e-9 of the result for s / w < 0.1, angles below about 11.4
  // degrees). Above that, the classic three-range reduction (below tan(pi/8), around pi/4,
  // beyond tan(3pi/8)) brings every argument under tan(pi/8) with one division, where a
  // degree-9 minimax polynomial is within 2e-7 of the result (about 1.5 float roundings) at a
  // fraction of the cost of the library call.
  float half;
  if (s < 0.1f * w) {
    const float r = s / w;
    const float r2 = r * r;
    half = r * (1.0f + r2 * (-1.0f / 3.0f + r2 * (1.0f / 5.0f - r2 * (1.0f / 7.0f))));
  } else if (s <= detail::kTanPi8 * w) {
    half = detail::atanReduced(s / w);
  } else if (s <= detail::kTan3Pi8 * w) {
    half = detail::kPi4 + detail::atanReduced((s - w) / (s + w));  // pi/4 + atan of the offset
  } else {
    half = detail::kPi2 - detail::atanReduced(w / s);  // w may be 0: a half turn
  }
  const float angle = 2.0f * half * detail::kRad2Deg;  // 0..180
  error = v * (angle / s);
  return true;
}

inline bool rotationErrorDegrees(const engine::Quat& to, const engine::Quat& from, engine::Vec3& error) {
  engine::f4::Float4 e;
  const bool ok = rotationErrorDegrees(engine::f4::load4(to), engine::f4::load4(from), e);
  error = engine::f4::toVec3(e);
  return ok;
}

}  // namespace tracking
