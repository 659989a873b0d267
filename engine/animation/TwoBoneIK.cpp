#include "engine/animation/TwoBoneIK.h"

#include "engine/math/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool finite(const TwoBoneIKInput& in) {
  return in.root.isFinite() && in.mid.isFinite() && in.end.isFinite() && in.target.isFinite() &&
         in.hint.isFinite() && std::isfinite(in.hintWeight);
}

float safeAcos(float c) { return std::acos(clamp(c, -1.0f, 1.0f)); }

}  // namespace

TwoBoneIKResult solveTwoBoneIK(const TwoBoneIKInput& in) {
  TwoBoneIKResult res;
  if (!finite(in)) return res;
  const Vec3 a = in.root, b = in.mid, c = in.end;
  const float lab = (b - a).magnitude(), lbc = (c - b).magnitude();
  if (lab < 1e-6f || lbc < 1e-6f) return res;

  const Vec3 toTarget = in.target - a;
  const float rawDist = toTarget.magnitude();
  // Keep a hair inside the reach limits so acos stays away from its flat ends.
  const float maxReach = (lab + lbc) * (1.0f - 1e-5f);
  const float minReach = std::fabs(lab - lbc) + (lab + lbc) * 1e-5f;
  res.reachable = rawDist <= lab + lbc;
  const float d = clamp(rawDist, minReach, maxReach);

  // Bend plane normal: the current bend, else the hint, else the fallback direction.
  const Vec3 ac = c - a;
  Vec3 n = cross(b - a, c - b);
  if (n.sqrMagnitude() < 1e-10f * lab * lab * lbc * lbc) {
    const Vec3 bendDir = in.hintWeight > 0.0f && (in.hint - a).sqrMagnitude() > 1e-10f ? in.hint - a : in.fallbackBend;
    n = cross(bendDir, ac);
    if (n.sqrMagnitude() < 1e-12f) n = anyPerpendicular(ac);
    // n points so that bending about it moves the mid joint towards bendDir: for a straight
    // chain (b - a) along ac, cross(b - a, c - b) of a chain bent towards bendDir equals
    // cross(bendDir, ac) up to a positive factor.
  }
  n = n.normalized();

  // 1. Mid joint: the interior angle the law of cosines asks for.
  const float interiorNow = safeAcos(dot((a - b).normalized(), (c - b).normalized()));
  const float interiorWant = safeAcos((lab * lab + lbc * lbc - d * d) / (2.0f * lab * lbc));
  // A positive turn about n = cross(b - a, c - b) carries (c - b) towards (a - b), closing the
  // interior angle; opening it therefore takes the negative turn.
  const Quat midDelta = Quat::angleAxis((interiorNow - interiorWant) * kRad2Deg, n);
  const Vec3 c1 = b + midDelta * (c - b);

  // 2. Root: swing the chain so the end lies on the line to the target.
  const Vec3 dir = rawDist > 1e-6f ? toTarget / rawDist : ac.normalized();
  Quat rootDelta = Quat::fromToRotation(c1 - a, dir);

  // 3. Hint: twist about the root-target axis so the mid joint faces the hint.
  if (in.hintWeight > 0.0f) {
    const Vec3 b1 = a + rootDelta * (b - a);
    const Vec3 pb = projectOnPlane(b1 - a, dir);
    const Vec3 ph = projectOnPlane(in.hint - a, dir);
    if (pb.sqrMagnitude() > 1e-12f && ph.sqrMagnitude() > 1e-12f) {
      const float ang = std::atan2(dot(cross(pb, ph), dir), dot(pb, ph));
      rootDelta = Quat::angleAxis(ang * kRad2Deg * clamp01(in.hintWeight), dir) * rootDelta;
    }
  }
  res.rootDelta = rootDelta.normalized();
  res.midDelta = midDelta.normalized();
  return res;
}

void applyTwoBoneIK(const TwoBoneIKResult& r, Vec3 root, Vec3& mid, Vec3& end) {
  const Vec3 end1 = mid + r.midDelta * (end - mid);
  mid = root + r.rootDelta * (mid - root);
  end = root + r.rootDelta * (end1 - root);
}

Quat lookAtDelta(const Vec3& from, const Vec3& forward, const Vec3& target, float weight, float maxAngleDeg) {
  const Vec3 want = (target - from).normalized();
  const Vec3 f = forward.normalized();
  if (want == Vec3{} || f == Vec3{} || !(weight > 0.0f) || !want.isFinite() || !f.isFinite())
    return Quat::identity();
  const Quat full = Quat::fromToRotation(f, want);
  const float ang = angle(f, want);
  const float limited = std::min(ang, std::max(maxAngleDeg, 0.0f));
  const float t = ang > 1e-4f ? limited / ang * clamp01(weight) : 0.0f;
  return Quat::slerp(Quat::identity(), full, t);
}

}  // namespace engine
