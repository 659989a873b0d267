/*
 * Solves two-bone chains with solveTwoBoneIK, applies the resulting rotations with applyTwoBoneIK
 * and checks where the joints end up; a last test covers lookAtDelta in the same way. The solver's
 * result holds only deltas, so a test copies the middle and end joints, lets the apply step move
 * the copies and compares them with the untouched input. Checks are on distances, bone lengths and
 * angles, not on particular quaternions, except where the answer must be exactly the identity.
 */
#include "engine/animation/TwoBoneIK.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// A right arm in a T: shoulder at the origin, 0.3 m upper arm, 0.25 m forearm along +x.
TwoBoneIKInput arm(Vec3 target) {
  TwoBoneIKInput in;
  in.root = {0, 0, 0};
  in.mid = {0.3f, 0, -0.01f};  // a slight bend backwards, as a rest pose has
  in.end = {0.55f, 0, 0};
  in.target = target;
  return in;
}

float boneLength(Vec3 a, Vec3 b) { return (b - a).magnitude(); }

}  // namespace

TEST(TwoBoneIK, ReachesReachableGoalsExactlyAndKeepsBoneLengths) {
  // The bones are about 0.3002 and 0.2502 long, so goals between roughly 0.05 and 0.5504 from the
  // root can be reached. The last two, at 0.549 and 0.06, sit just inside those limits, where the
  // chain is nearly straight or nearly folded.
  const Vec3 targets[] = {{0.3f, -0.2f, 0.2f}, {0.1f, 0.1f, 0.4f}, {0.0f, -0.5f, 0.1f}, {0.45f, 0.2f, -0.1f},
                          {-0.2f, 0.1f, 0.3f}, {0.549f, 0, 0}, {0.06f, 0.0f, 0.0f}};
  for (const Vec3& t : targets) {
    TwoBoneIKInput in = arm(t);
    const TwoBoneIKResult r = solveTwoBoneIK(in);
    Vec3 mid = in.mid, end = in.end;
    applyTwoBoneIK(r, in.root, mid, end);
    EXPECT_TRUE(r.reachable);
    EXPECT_NEAR(distance(end, t), 0.0f, 2e-4f) << t.x << " " << t.y << " " << t.z;
    EXPECT_NEAR(boneLength(in.root, mid), boneLength(in.root, in.mid), 1e-5f);
    EXPECT_NEAR(boneLength(mid, end), boneLength(in.mid, in.end), 1e-5f);
  }
}

TEST(TwoBoneIK, PointsTheElbowAtTheHint) {
  const Vec3 hints[] = {{0.2f, -1, 0}, {0.2f, 1, 0}, {0.2f, 0, -1}, {0.2f, 0, 1}};
  for (const Vec3& h : hints) {
    TwoBoneIKInput in = arm({0.35f, 0, 0.1f});
    in.hint = h;
    in.hintWeight = 1;
    const TwoBoneIKResult r = solveTwoBoneIK(in);
    Vec3 mid = in.mid, end = in.end;
    applyTwoBoneIK(r, in.root, mid, end);
    EXPECT_NEAR(distance(end, in.target), 0.0f, 2e-4f);
    // The elbow's offset from the shoulder-goal line points the same way as the hint's.
    const Vec3 axis = in.target.normalized();
    // The root is at the origin, so removing the part along the axis leaves the elbow's offset
    // from the goal line.
    const Vec3 e = projectOnPlane(mid, axis).normalized();
    const Vec3 hh = projectOnPlane(h, axis).normalized();
    EXPECT_GT(dot(e, hh), 0.999f) << h.x << " " << h.y << " " << h.z;
  }
}

TEST(TwoBoneIK, HalfHintWeightTurnsHalfWay) {
  TwoBoneIKInput in = arm({0.35f, 0, 0.1f});
  in.mid = {0.3f, -0.05f, 0};  // elbow down
  in.hint = {0.2f, 0, -1};     // hint backwards: a quarter turn about the goal line away
  const Vec3 axis = in.target.normalized();
  // Only the weight changes between calls, and each call solves from fresh copies of the same
  // pose, so the three angles can be compared. A starting angle of 90 degrees must become 45 at
  // half weight.
  auto elbowAngle = [&](float w) {
    in.hintWeight = w;
    const TwoBoneIKResult r = solveTwoBoneIK(in);
    Vec3 mid = in.mid, end = in.end;
    applyTwoBoneIK(r, in.root, mid, end);
    const Vec3 e = projectOnPlane(mid, axis).normalized();
    return angle(e, projectOnPlane(in.hint, axis).normalized());
  };
  const float a0 = elbowAngle(0), a1 = elbowAngle(1), ah = elbowAngle(0.5f);
  EXPECT_NEAR(a1, 0.0f, 0.1f);
  EXPECT_NEAR(ah, a0 * 0.5f, 0.5f);
}

TEST(TwoBoneIK, StretchesTowardsUnreachableGoalsWithoutNaN) {
  const Vec3 targets[] = {{5, 0, 0}, {0, 3, 3}, {0, -0.56f, 0}, {1e6f, 1e6f, 0}, {0, 0, 0}, {1e-9f, 0, 0}};
  for (const Vec3& t : targets) {
    TwoBoneIKInput in = arm(t);
    const TwoBoneIKResult r = solveTwoBoneIK(in);
    Vec3 mid = in.mid, end = in.end;
    applyTwoBoneIK(r, in.root, mid, end);
    ASSERT_TRUE(mid.isFinite() && end.isFinite());
    // The zero and 1e-9 goals give no usable direction, so they are checked for finite joints
    // only. The goal at 0.56 is about 1 cm out of reach.
    if (t.magnitude() > 0.55f) {
      EXPECT_FALSE(r.reachable);
      EXPECT_GT(dot(end.normalized(), t.normalized()), 0.9999f);  // straight at the goal
      EXPECT_NEAR(end.magnitude(), 0.55f, 1e-3f);
    }
  }
}

TEST(TwoBoneIK, StraightChainBendsTowardsTheHintOrFallback) {
  TwoBoneIKInput in;
  in.root = {0, 0, 0};
  in.mid = {0.3f, 0, 0};
  in.end = {0.6f, 0, 0};
  in.target = {0.4f, 0, 0};
  // Three joints on one line define no bend plane, so this direction supplies it. With two 0.3
  // bones and a goal at 0.4 the elbow stands sqrt(0.09 - 0.04), about 0.22, off the line, well
  // past the 0.1 checked.
  in.fallbackBend = {0, 0, -1};
  TwoBoneIKResult r = solveTwoBoneIK(in);
  Vec3 mid = in.mid, end = in.end;
  applyTwoBoneIK(r, in.root, mid, end);
  EXPECT_NEAR(distance(end, in.target), 0.0f, 2e-4f);
  EXPECT_LT(mid.z, -0.1f);
  in.hint = {0.2f, 1, 0};
  in.hintWeight = 1;
  r = solveTwoBoneIK(in);
  // The first apply moved both joints, so they go back to the input pose before the second result
  // is applied.
  mid = in.mid, end = in.end;
  applyTwoBoneIK(r, in.root, mid, end);
  EXPECT_GT(mid.y, 0.1f);
}

TEST(TwoBoneIK, DegenerateInputGivesIdentity) {
  TwoBoneIKInput in = arm({0.2f, 0.1f, 0});
  // An upper arm of zero length has no direction to rotate.
  in.mid = in.root;
  TwoBoneIKResult r = solveTwoBoneIK(in);
  EXPECT_EQ(r.rootDelta, Quat::identity());
  in = arm({NAN, 0, 0});
  r = solveTwoBoneIK(in);
  EXPECT_EQ(r.midDelta, Quat::identity());
}

TEST(LookAt, TurnsFullyOrByWeightAndClamp) {
  const Quat full = lookAtDelta({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 180);
  EXPECT_NEAR(angle(full * Vec3{0, 0, 1}, {1, 0, 0}), 0.0f, 0.05f);
  // The goal is 90 degrees from forward: weight 0.5 turns 45 of them, and the limit of 30 below
  // cuts a full turn short.
  const Quat half = lookAtDelta({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0.5f, 180);
  EXPECT_NEAR(angle(half * Vec3{0, 0, 1}, {0, 0, 1}), 45.0f, 0.05f);
  const Quat clamped = lookAtDelta({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 30);
  EXPECT_NEAR(angle(clamped * Vec3{0, 0, 1}, {0, 0, 1}), 30.0f, 0.05f);
  // A goal at the eye itself gives no direction to look in.
  EXPECT_EQ(lookAtDelta({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1, 90), Quat::identity());
}
