#pragma once
// The rotation error a tracker steers by: the rotation that carries one orientation onto
// another, as axis * angle in degrees taken the shorter way. Quaternions in, a vector out; the
// four-lane arithmetic and the arc tangent stay inside.
#include "engine/math/Float4.h"
#include "engine/math/LaneVec.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

#include <cmath>

namespace engine {

// True when q can stand for an orientation: finite and not (near) zero. Trackers start with a
// zero compared orientation, whose inverse is undefined.
inline bool isUsableRotation(const Quat& q);

// Rotation error that carries `from` onto `to` (to * inverse(from)) as axis * angle, angle in
// degrees taken the shorter way, within [-180, 180] (270 about a becomes -90 about a); `from`
// need not be unit (its scale changes neither axis nor angle). Returns false, with error zero,
// when either rotation is unusable (see isUsableRotation). The angle comes from the arc tangent
// of the vector and scalar parts, which needs no clamp, stays exact near identity and is never
// NaN for usable inputs.
inline bool rotationErrorDegrees(const Quat& to, const Quat& from, Vec3& error);
// The same on lane values, for callers that keep their chain in lanes; the same bits.
inline bool rotationErrorDegrees(LaneQuat to, LaneQuat from, LaneVec3& error);

// --- definitions (inline: called per tracker per step, and their square root and arc tangent
// overlap with the caller's work only when inlined) ---
namespace rotation_error_detail {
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
}  // namespace rotation_error_detail

inline bool isUsableRotation(const Quat& q) {
  return q.isFinite() && Quat::dot(q, q) > rotation_error_detail::kMinSqrNorm;
}

inline bool rotationErrorDegrees(const Quat& to, const Quat& from, Vec3& out) {
  LaneVec3 error;
  const bool usable = rotationErrorDegrees(LaneQuat(to), LaneQuat(from), error);
  error.store(out);
  return usable;
}

inline bool rotationErrorDegrees(LaneQuat toL, LaneQuat fromL, LaneVec3& out) {
  using namespace f4;
  namespace d = rotation_error_detail;
  const Float4 to = toL.q, from = fromL.q;
  // Fast acceptance: a squared norm in (kMinSqrNorm, kMaxSqrNorm] has four finite components
  // (a NaN fails the comparison, an infinity makes the sum infinite), and with both inputs that
  // small the product below cannot overflow. Anything else takes the exact checks.
  const float tt = dot4(to, to), ff = dot4(from, from);
  const bool fast = tt > d::kMinSqrNorm && tt <= d::kMaxSqrNorm && ff > d::kMinSqrNorm && ff <= d::kMaxSqrNorm;
  if (!fast && (!isUsableRotation(toL.quat()) || !isUsableRotation(fromL.quat()))) {
    out = {};
    return false;
  }
  // For a non-unit from, inverse(from) is conjugate / |from|^2: a positive scale of the product,
  // which changes neither the axis nor the angle.
  Float4 q = mulConjugate(to, from);
  if (!fast) {
    Quat c;
    store4(c, q);
    if (!c.isFinite()) {
      out = {};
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
    out = {};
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
  } else if (s <= d::kTanPi8 * w) {
    half = d::atanReduced(s / w);
  } else if (s <= d::kTan3Pi8 * w) {
    half = d::kPi4 + d::atanReduced((s - w) / (s + w));  // pi/4 + atan of the offset
  } else {
    half = d::kPi2 - d::atanReduced(w / s);  // w may be 0: a half turn
  }
  const float angle = 2.0f * half * d::kRad2Deg;  // 0..180
  out = LaneVec3{v * (angle / s)};
  return true;
}

}  // namespace engine
