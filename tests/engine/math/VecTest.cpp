// Vec2 / Vec3: hand-computed tables. Frame: x right, y up, z forward (left-handed).
#include "engine/math/MathUtil.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "tests/engine/math/MathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;
using zovtest::vecNear;

namespace {

const float kS2 = std::sqrt(0.5f);  // sin 45 = cos 45

// Swapping the operands flips the sign of a cross product, so the up x right row must give back
// where right x up gives forward. In the first row the dot is 4 + 10 + 18 = 32 and the cross is
// (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
TEST(Vec3, DotAndCross) {
  struct Case {
    Vec3 a, b;
    float dot;
    Vec3 cross;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3}, {4, 5, 6}, 32, {-3, 6, -3}},
      // Basis of the left-handed frame: right x up = forward, up x forward = right, forward x right = up.
      {Vec3::right(), Vec3::up(), 0, Vec3::forward()},
      {Vec3::up(), Vec3::forward(), 0, Vec3::right()},
      {Vec3::forward(), Vec3::right(), 0, Vec3::up()},
      {Vec3::up(), Vec3::right(), 0, Vec3::back()},
      {{2, 0, 0}, {-3, 0, 0}, -6, {0, 0, 0}},
      {{0, 0, 0}, {1, 2, 3}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(dot(c.a, c.b), c.dot) << c.a << " . " << c.b;
    EXPECT_TRUE(vecNear(cross(c.a, c.b), c.cross)) << c.a << " x " << c.b;
  }
}

// The small rows are judged by their whole length, not by one component: {-2e-6, 3e-6, 0} is about
// 3.6e-6 long and so comes out as zero.
TEST(Vec3, NormalizedGivesUnitOrZero) {
  const float r3 = 1.0f / std::sqrt(3.0f);
  struct Case {
    Vec3 v, expected;
  };
  const std::vector<Case> cases = {
      {{3, 4, 0}, {0.6f, 0.8f, 0}},  {{0, -5, 0}, {0, -1, 0}}, {{1, 1, 1}, {r3, r3, r3}},
      {{0, 0, 0}, {0, 0, 0}},        {{1e-6f, 0, 0}, {0, 0, 0}},  // below 1e-5: zero, never NaN
      {{-2e-6f, 3e-6f, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vec3 n = c.v.normalized();
    // Dividing a zero vector by its own length would be 0/0, so finiteness is checked apart from
    // the value and a NaN shows up as its own failure.
    EXPECT_TRUE(n.isFinite()) << c.v;
    EXPECT_TRUE(vecNear(n, c.expected)) << c.v;
  }
  EXPECT_TRUE(vecNear(Vec2(3, 4).normalized(), Vec2(0.6f, 0.8f)));
  EXPECT_TRUE(vecNear(Vec2(0, 0).normalized(), Vec2(0, 0)));
  EXPECT_TRUE(vecNear(Vec2(1e-6f, 0).normalized(), Vec2(0, 0)));
}

// Since a is the origin, the unclamped result is just b times t: t = -1 gives {-10, 20, -4} and t
// = 2 gives {20, -40, 8}. The clamped form must stop at a or b for the same t.
TEST(Vec3, LerpClampsT) {
  const Vec3 a{0, 0, 0}, b{10, -20, 4};
  struct Case {
    float t;
    Vec3 clamped, unclamped;
  };
  const std::vector<Case> cases = {
      {0.25f, {2.5f, -5, 1}, {2.5f, -5, 1}}, {0, a, a},  {1, b, b},
      {-1, a, {-10, 20, -4}},                {2, b, {20, -40, 8}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(vecNear(lerp(a, b, c.t), c.clamped)) << "t=" << c.t;
    EXPECT_TRUE(vecNear(lerpUnclamped(a, b, c.t), c.unclamped)) << "t=" << c.t;
  }
  EXPECT_TRUE(vecNear(lerp(Vec2(0, 0), Vec2(4, 8), 0.5f), Vec2(2, 4)));
  EXPECT_TRUE(vecNear(lerp(Vec2(0, 0), Vec2(4, 8), 3.0f), Vec2(4, 8)));
  EXPECT_TRUE(vecNear(lerp(Vec2(0, 0), Vec2(4, 8), -3.0f), Vec2(0, 0)));
}

// Direction and length are blended separately, which is what sets this apart from lerp: a straight
// blend of the first row would give {0.5, 0, 1}, only about 1.12 long instead of 1.5.
TEST(Vec3, SlerpTurnsAndScalesWithClampedT) {
  struct Case {
    Vec3 a, b;
    float t;
    Vec3 expected;
  };
  const std::vector<Case> cases = {
      // Half way from right (length 1) to forward (length 2): 45 degrees, length 1.5.
      {{1, 0, 0}, {0, 0, 2}, 0.5f, {1.5f * kS2, 0, 1.5f * kS2}},
      {{1, 0, 0}, {0, 0, 2}, 2.0f, {0, 0, 2}},
      {{1, 0, 0}, {0, 0, 2}, -1.0f, {1, 0, 0}},
      // Same direction: only the length changes.
      {{0, 1, 0}, {0, 3, 0}, 0.5f, {0, 2, 0}},
      // A zero end falls back to lerp.
      {{0, 0, 0}, {0, 4, 0}, 0.25f, {0, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_TRUE(vecNear(slerp(c.a, c.b, c.t), c.expected)) << c.a << " " << c.b << " t=" << c.t;
  // Opposite directions: turns through some perpendicular, keeping the length, half way at 90 degrees.
  const Vec3 mid = slerp(Vec3{2, 0, 0}, Vec3{-2, 0, 0}, 0.5f);
  // Which perpendicular is taken is left open, so no full vector is compared. Length 2 with x = 0
  // is enough to place the result at 90 degrees to both ends.
  EXPECT_NEAR(mid.magnitude(), 2.0f, 1e-5f);
  EXPECT_NEAR(mid.x, 0.0f, 1e-5f);
}

// The two expected columns of a row add up to v. For {2, 0, 0} and {1, 1, 0} the part on the line
// is n * (2 / 2) = {1, 1, 0}, which leaves {1, -1, 0} on the plane.
TEST(Vec3, ProjectAndProjectOnPlane) {
  struct Case {
    Vec3 v, n, onPlane, onLine;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3}, {0, 1, 0}, {1, 0, 3}, {0, 2, 0}},
      {{1, 2, 3}, {0, 5, 0}, {1, 0, 3}, {0, 2, 0}},  // the normal need not be unit
      {{1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}},
      {{2, 0, 0}, {1, 1, 0}, {1, -1, 0}, {1, 1, 0}},
      {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {0, 0, 0}},  // zero normal: v itself / zero
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(vecNear(projectOnPlane(c.v, c.n), c.onPlane)) << c.v << " on plane " << c.n;
    EXPECT_TRUE(vecNear(project(c.v, c.n), c.onLine)) << c.v << " onto " << c.n;
  }
}

// The plain angle stays within 0 to 180, and the axis only decides the sign: positive when
// cross(from, to) points along it. For opposite vectors that cross product is zero and gives no
// side, and the table fixes the answer as +180. The 120 degree row has a vector of length 2 and a
// cosine of -1/2.
TEST(Vec3, AngleAndSignedAngle) {
  struct Case {
    Vec3 from, to, axis;
    float angle, signedAngle;
  };
  const std::vector<Case> cases = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 90, 90},
      {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 180, 180},
      {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, 45, 45},
      {{1, 0, 0}, {-1, std::sqrt(3.0f), 0}, {0, 0, 1}, 120, 120},
      {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0, 0},
      // Turning forward onto right is clockwise seen from above: positive about up.
      {Vec3::forward(), Vec3::right(), Vec3::up(), 90, 90},
      {Vec3::right(), Vec3::forward(), Vec3::up(), 90, -90},
      {Vec3::right(), Vec3::forward(), Vec3::down(), 90, 90},
      // Zero vectors give 0.
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0},
      {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(angle(c.from, c.to), c.angle, 1e-3f) << c.from << " -> " << c.to;
    EXPECT_NEAR(signedAngle(c.from, c.to, c.axis), c.signedAngle, 1e-3f) << c.from << " -> " << c.to << " about " << c.axis;
  }
}

// With no axis to pass, the sign follows a.x * b.y - a.y * b.x, which is +1 for {1, 0} to {0, 1}.
// It is zero for opposite vectors, where +180 is expected as in 3D.
TEST(Vec2, AngleAndSignedAngle) {
  struct Case {
    Vec2 a, b;
    float angle, signedAngle;
  };
  const std::vector<Case> cases = {
      {{1, 0}, {0, 1}, 90, 90},    // counter-clockwise is positive
      {{0, 1}, {1, 0}, 90, -90},   {{1, 0}, {-1, 0}, 180, 180},
      {{1, 0}, {1, 1}, 45, 45},    {{2, 0}, {3, 0}, 0, 0},
      {{0, 0}, {1, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(angle(c.a, c.b), c.angle, 1e-3f) << c.a << " -> " << c.b;
    EXPECT_NEAR(signedAngle(c.a, c.b), c.signedAngle, 1e-3f) << c.a << " -> " << c.b;
  }
}

// The distance in the first three rows is 5, so a step of 2.5 lands half way, while 5 and 10 both
// end exactly on the target. The row with equal points has no direction to move in and must stay
// put.
TEST(Vec3, MoveTowardsNeverOvershoots) {
  struct Case {
    Vec3 from, to;
    float maxDistance;
    Vec3 expected;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
      {{0, 0, 0}, {3, 4, 0}, 5.0f, {3, 4, 0}},
      {{0, 0, 0}, {3, 4, 0}, 10.0f, {3, 4, 0}},
      {{1, 1, 1}, {1, 1, 1}, 1.0f, {1, 1, 1}},
      {{0, 0, 0}, {0, 0, -10}, 4.0f, {0, 0, -4}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(vecNear(moveTowards(c.from, c.to, c.maxDistance), c.expected)) << c.from << " -> " << c.to;
  EXPECT_TRUE(vecNear(moveTowards(Vec2(0, 0), Vec2(0, 10), 4.0f), Vec2(0, 4)));
  EXPECT_TRUE(vecNear(moveTowards(Vec2(0, 0), Vec2(0, 10), 40.0f), Vec2(0, 10)));
}

// {3, 4, 0} has length 5, so a limit of 2.5 halves it. A vector already under the limit keeps its
// length and is not stretched up to it.
TEST(Vec3, ClampMagnitude) {
  EXPECT_TRUE(vecNear(clampMagnitude(Vec3{3, 4, 0}, 2.5f), Vec3{1.5f, 2, 0}));
  EXPECT_TRUE(vecNear(clampMagnitude(Vec3{1, 0, 0}, 2.0f), Vec3{1, 0, 0}));
  EXPECT_TRUE(vecNear(clampMagnitude(Vec2{3, 4}, 2.5f), Vec2{1.5f, 2}));
}

TEST(Vec3, SmoothDampFirstStepByHand) {
  // smoothTime 1 s, dt 0.1 s: omega = 2, x = 0.2,
  // e = 1 / (1 + x + 0.48 x^2 + 0.235 x^3) = 0.8189472.
  // change = -10, temp = (v + omega * change) dt = -2, v' = (v - omega temp) e = 4e,
  // out = target + (change + temp) e = 10 - 12e.
  Vec3 v{};
  // The velocity is updated in place, so a caller has to keep it from one step to the next. The
  // speed limit of 1e9 is too high to matter, which leaves the plain formula above to check.
  const Vec3 out = smoothDamp(Vec3{0, 0, 0}, Vec3{10, 0, 0}, v, 1.0f, 1e9f, 0.1f);
  EXPECT_NEAR(out.x, 0.1726341f, 1e-5f);
  EXPECT_NEAR(v.x, 3.2757886f, 1e-5f);
  EXPECT_EQ(out.y, 0.0f);
  // Zero dt: nothing moves.
  Vec3 v2{1, 2, 3};
  // With dt = 0, x and temp are 0 and e is 1, so out = 5 + (1 - 5) = 1, the starting point.
  EXPECT_TRUE(vecNear(smoothDamp(Vec3{1, 1, 1}, Vec3{5, 5, 5}, v2, 0.3f, 100.0f, 0.0f), Vec3{1, 1, 1}));
}

TEST(Vec3, RotateTowardsReflectAndOrthoNormalize) {
  // 45 degrees (pi/4 rad) of the 90 from right to forward; the length may change by 0.5.
  EXPECT_TRUE(vecNear(rotateTowards({1, 0, 0}, {0, 0, 2}, kPi / 4, 0.0f), {kS2, 0, kS2}));
  // The length moves from 1 towards 2 by at most 0.5, hence the factor 1.5. The angle and the
  // length have separate limits.
  EXPECT_TRUE(vecNear(rotateTowards({1, 0, 0}, {0, 0, 2}, kPi / 4, 0.5f), Vec3{kS2, 0, kS2} * 1.5f));
  // Both limits exceed what is left to cover (90 degrees and 1 unit), so the result is the target
  // itself.
  EXPECT_TRUE(vecNear(rotateTowards({1, 0, 0}, {0, 0, 2}, kPi, 5.0f), {0, 0, 2}));
  EXPECT_TRUE(vecNear(reflect({1, -1, 0}, {0, 1, 0}), {1, 1, 0}));
  // Here dot(v, n) is -4, and v - 2 * (-4) * n = {3, 0, 4 - 8}. Negating the normal would give the
  // same answer.
  EXPECT_TRUE(vecNear(reflect({3, 0, 4}, {0, 0, -1}), {3, 0, -4}));

  struct Case {
    Vec3 a, b, na, nb;
  };
  // The first vector keeps its direction and the second gives up its part along it: {0, 2, 5}
  // loses the 5 along z, leaving {0, 2, 0}, which is then scaled to unit length.
  const std::vector<Case> cases = {
      {{2, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 3}, {0, 2, 5}, {0, 0, 1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    // orthoNormalize writes to its arguments, so it works on copies and the failure messages can
    // still print the inputs.
    Vec3 a = c.a, b = c.b;
    orthoNormalize(a, b);
    EXPECT_TRUE(vecNear(a, c.na)) << c.a << ", " << c.b;
    EXPECT_TRUE(vecNear(b, c.nb)) << c.a << ", " << c.b;
  }
  // Degenerate inputs still give an orthonormal pair.
  const std::vector<std::pair<Vec3, Vec3>> degenerate = {{{1, 0, 0}, {3, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}, {{0, 1, 0}, {0, 0, 0}}};
  // The pair is bound by value, because the list is const and the call changes both vectors. Only
  // lengths and the right angle are checked, as parallel or zero inputs do not settle a direction.
  for (auto [a, b] : degenerate) {
    orthoNormalize(a, b);
    EXPECT_NEAR(a.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(b.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(a, b), 0.0f, 1e-5f);
  }
  for (const Vec3& v : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, -1}, Vec3{1, 2, 3}, Vec3{1e-3f, 0, 0}}) {
    const Vec3 p = anyPerpendicular(v);
    EXPECT_NEAR(p.magnitude(), 1.0f, 1e-5f) << v;
    // The dot is taken with the unit vector so that the tolerance measures the angle alone,
    // whether v is 1e-3 or about 3.74 long.
    EXPECT_NEAR(dot(p, v.normalized()), 0.0f, 1e-5f) << v;
  }
  // Every direction is perpendicular to a zero vector, so this pins the fixed choice callers get.
  EXPECT_TRUE(vecNear(anyPerpendicular(Vec3::zero()), Vec3::right()));
}

}  // namespace
