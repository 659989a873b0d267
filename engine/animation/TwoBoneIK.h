#pragma once
// Analytic two-bone IK (shoulder-elbow-hand, hip-knee-foot) and a look-at, as free functions
// over world-space positions, so they are testable without a scene. The animator applies the
// results to bone transforms.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace engine {

struct TwoBoneIKInput {
  Vec3 root, mid, end;   // world positions of the chain's joints (shoulder, elbow, hand)
  Vec3 target;           // where the end should go
  Vec3 hint;             // the mid joint is turned towards this point (elbow / knee hint)
  float hintWeight = 0;  // 0: keep the current bend plane, 1: bend plane through the hint
  // Bend direction used when the chain is straight and no hint applies (any vector not along
  // the chain; e.g. backwards for elbows, forwards for knees).
  Vec3 fallbackBend{0, 0, -1};
};

struct TwoBoneIKResult {
  // World-space rotations: apply midDelta to the mid bone first (newMidRot = midDelta * midRot),
  // then rootDelta to the root bone (which carries the mid bone along).
  Quat rootDelta;
  Quat midDelta;
  bool reachable = true;  // false when the target was beyond the chain (it is then stretched out)
};

// Reachable targets are met exactly (to float precision); targets beyond the chain's length get
// a straight chain pointing at them, and targets closer than |upper - lower| the tightest fold.
// Degenerate input (zero-length bones, non-finite values) gives identity rotations.
TwoBoneIKResult solveTwoBoneIK(const TwoBoneIKInput& in);

// Applies a result to three points the way the bones would move (for tests and debug drawing).
void applyTwoBoneIK(const TwoBoneIKResult& r, Vec3 root, Vec3& mid, Vec3& end);

// Rotation (world space) that turns `forward` towards the direction from `from` to `target`,
// scaled by weight and limited to maxAngleDeg. Identity for degenerate input.
Quat lookAtDelta(const Vec3& from, const Vec3& forward, const Vec3& target, float weight, float maxAngleDeg);

}  // namespace engine
