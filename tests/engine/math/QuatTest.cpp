// Quat: hand-computed rotations in the left-handed frame (x right, y up, z forward).
// A positive turn about up takes forward to right; about right takes up to forward; about
// forward takes right to up.
#include "engine/math/MathUtil.h"
#include "engine/math/Quat.h"
#include "tests/engine/math/MathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;
using zovtest::sameRotation;
using zovtest::vecNear;

namespace {

const float kS2 = std::sqrt(0.5f);
const float kSin225 = 0.38268343f, kCos225 = 0.92387953f;  // half of 45 degrees

// Rotation matrices written out by hand, row-major, applied to column vectors.
struct M3 {
  float a[3][3];
  Vec3 operator*(const Vec3& v) const {
    return {a[0][0] * v.x + a[0][1] * v.y + a[0][2] * v.z, a[1][0] * v.x + a[1][1] * v.y + a[1][2] * v.z,
            a[2][0] * v.x + a[2][1] * v.y + a[2][2] * v.z};
  }
};
M3 rotX(float deg) {
  const float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
M3 rotY(float deg) {
  const float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
M3 rotZ(float deg) {
  const float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

TEST(Quat, RotatesVectors) {
  struct Case {
    Quat q;
    Vec3 v, expected;
  };
  const std::vector<Case> cases = {
      {Quat::angleAxis(90, Vec3::up()), Vec3::forward(), Vec3::right()},
      {Quat::angleAxis(90, Vec3::up()), Vec3::right(), Vec3::back()},
      {Quat::angleAxis(90, Vec3::right()), Vec3::up(), Vec3::forward()},
      {Quat::angleAxis(90, Vec3::forward()), Vec3::right(), Vec3::up()},
      {Quat::angleAxis(180, Vec3::up()), {1, 2, 3}, {-1, 2, -3}},
      {Quat::angleAxis(120, {1, 1, 1}), {1, 0, 0}, {0, 1, 0}},  // cycles the axes
      {Quat::angleAxis(-90, Vec3::up()), Vec3::forward(), Vec3::left()},
      {Quat::identity(), {4, 5, 6}, {4, 5, 6}},
  };
  for (const Case& c : cases) EXPECT_TRUE(vecNear(c.q * c.v, c.expected)) << "q=" << c.q << " v=" << c.v;

  // a * b applies b first.
  const Quat yaw = Quat::angleAxis(90, Vec3::up()), pitch = Quat::angleAxis(90, Vec3::right());
  EXPECT_TRUE(vecNear((yaw * pitch) * Vec3::up(), Vec3::right()));    // up -> forward -> right
  EXPECT_TRUE(vecNear((pitch * yaw) * Vec3::up(), Vec3::forward()));  // up stays up, then -> forward
  EXPECT_TRUE(vecNear((yaw * pitch) * Vec3{1, 2, 3}, yaw * (pitch * Vec3{1, 2, 3})));
}

TEST(Quat, AngleAxisBothWays) {
  struct Case {
    float angle;
    Vec3 axis;
    Quat q;             // expected quaternion
    float backAngle;    // expected from toAngleAxis, in [0, 360]
    Vec3 backAxis;
  };
  const std::vector<Case> cases = {
      {90, Vec3::up(), {0, kS2, 0, kS2}, 90, Vec3::up()},
      {270, Vec3::up(), {0, kS2, 0, -kS2}, 270, Vec3::up()},
      {-90, Vec3::up(), {0, -kS2, 0, kS2}, 90, Vec3::down()},
      {180, {0, 0, 2}, {0, 0, 1, 0}, 180, Vec3::forward()},  // the axis is normalised
      {45, Vec3::right(), {kSin225, 0, 0, kCos225}, 45, Vec3::right()},
      // 400 degrees: half angle 200, w = cos 200 < 0, read back as 320 about the opposite axis.
      {400, Vec3::up(), {0, -0.34202014f, 0, -0.93969262f}, 320, Vec3::down()},
      {0, Vec3::up(), {0, 0, 0, 1}, 0, Vec3::right()},
      {30, Vec3::zero(), {0, 0, 0, 1}, 0, Vec3::right()},  // zero axis: identity
  };
  for (const Case& c : cases) {
    const Quat q = Quat::angleAxis(c.angle, c.axis);
    EXPECT_NEAR(q.x, c.q.x, 1e-5f) << c.angle << " about " << c.axis;
    EXPECT_NEAR(q.y, c.q.y, 1e-5f) << c.angle << " about " << c.axis;
    EXPECT_NEAR(q.z, c.q.z, 1e-5f) << c.angle << " about " << c.axis;
    EXPECT_NEAR(q.w, c.q.w, 1e-5f) << c.angle << " about " << c.axis;
    float a = -1;
    Vec3 ax;
    q.toAngleAxis(a, ax);
    EXPECT_NEAR(a, c.backAngle, 1e-3f) << c.angle << " about " << c.axis;
    EXPECT_TRUE(vecNear(ax, c.backAxis, 1e-4f)) << c.angle << " about " << c.axis;
  }
  // 360 degrees is w = -1: read back as a full turn about the default axis.
  float a = -1;
  Vec3 ax;
  Quat::angleAxis(360, Vec3::right()).toAngleAxis(a, ax);
  EXPECT_NEAR(a, 360, 1e-3f);
  EXPECT_TRUE(vecNear(ax, Vec3::right()));
  // Zero and non-unit quaternions give defined results.
  Quat{0, 0, 0, 0}.toAngleAxis(a, ax);
  EXPECT_EQ(a, 0);
  EXPECT_TRUE(vecNear(ax, Vec3::right()));
  Quat{0, 2, 0, 2}.toAngleAxis(a, ax);
  EXPECT_NEAR(a, 90, 1e-3f);
  EXPECT_TRUE(vecNear(ax, Vec3::up()));
}

TEST(Quat, EulerAppliesZThenXThenY) {
  struct Case {
    Vec3 euler;
    Quat q;  // expected, hand-built from the single-axis halves
  };
  const std::vector<Case> singles = {
      {{0, 90, 0}, {0, kS2, 0, kS2}},
      {{90, 0, 0}, {kS2, 0, 0, kS2}},
      {{0, 0, 90}, {0, 0, kS2, kS2}},
      {{0, 0, 0}, {0, 0, 0, 1}},
      {{-45, 0, 0}, {-kSin225, 0, 0, kCos225}},
  };
  for (const Case& c : singles) EXPECT_TRUE(sameRotation(Quat::euler(c.euler), c.q)) << c.euler;

  // Order, traced by hand: (90, 90, 0) takes up -> forward (x) -> right (y);
  // (0, 90, 90) takes up -> left (z) -> forward (y); (90, 0, 90) takes right -> up (z) -> forward (x).
  EXPECT_TRUE(vecNear(Quat::euler(90, 90, 0) * Vec3::up(), Vec3::right()));
  EXPECT_TRUE(vecNear(Quat::euler(0, 90, 90) * Vec3::up(), Vec3::forward()));
  EXPECT_TRUE(vecNear(Quat::euler(90, 0, 90) * Vec3::right(), Vec3::forward()));

  // General angles against Ry * Rx * Rz written as matrices.
  const std::vector<Vec3> angles = {{30, 45, 60}, {-20, 170, 5}, {80, -100, 200}, {10, 20, -30}, {135, 45, 90}};
  const std::vector<Vec3> probes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -2, 0.5f}};
  for (const Vec3& e : angles) {
    const M3 ry = rotY(e.y), rx = rotX(e.x), rz = rotZ(e.z);
    for (const Vec3& p : probes)
      EXPECT_TRUE(vecNear(Quat::euler(e) * p, ry * (rx * (rz * p)), 1e-5f)) << "euler " << e << " probe " << p;
  }
}

TEST(Quat, EulerReadBackInZeroTo360WithXFolded) {
  struct Case {
    Vec3 in, out;
  };
  const std::vector<Case> cases = {
      {{30, 45, 60}, {30, 45, 60}},
      {{-30, -45, -60}, {330, 315, 300}},
      {{0, 370, 0}, {0, 10, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 180, 0}, {0, 180, 0}},
      {{45, 0, 0}, {45, 0, 0}},
      {{-45, 0, 0}, {315, 0, 0}},
      // Pitch beyond 90: (x, y, z) is the rotation (180 - x, y + 180, z + 180).
      {{120, 0, 0}, {60, 180, 180}},
      {{-100, 10, 20}, {280, 190, 200}},
      {{180, 0, 0}, {0, 180, 180}},
      // Straight up or down: yaw and roll share one axis; the read-back puts it all in y.
      {{90, 30, 0}, {90, 30, 0}},
      {{90, 30, 20}, {90, 10, 0}},   // x = +90: the turn is y - z
      {{-90, 30, 20}, {270, 50, 0}},  // x = -90: the turn is y + z
  };
  for (const Case& c : cases) {
    const Vec3 e = Quat::euler(c.in).eulerAngles();
    for (int i = 0; i < 3; ++i) {
      // Compare on the circle: 0 and 359.9999 are the same angle.
      EXPECT_NEAR(deltaAngle(e[i], c.out[i]), 0.0f, 2e-3f) << "euler " << c.in << " read back " << e;
      EXPECT_GE(e[i], 0.0f) << c.in;
      EXPECT_LT(e[i], 360.0f) << c.in;
    }
  }
}

TEST(Quat, EulerRoundTripIsTheSameRotationEverywhere) {
  // Including the last degree before +-90, where the read-back must not snap the pitch.
  const std::vector<float> xs = {-179, -120, -90, -89.9f, -89.5f, -60, -1, 0, 1, 45, 88, 89.5f, 89.8f,
                                 89.95f, 90, 91, 150, 180};
  const std::vector<float> ys = {-170, -30, 0, 37, 181};
  const std::vector<float> zs = {-90, 0, 25, 300};
  for (float x : xs)
    for (float y : ys)
      for (float z : zs) {
        const Quat q = Quat::euler(x, y, z);
        const Vec3 e = q.eulerAngles();
        const bool xFolded = (e.x >= 0 && e.x <= 90.0001f) || (e.x >= 269.9999f && e.x < 360);
        EXPECT_TRUE(xFolded) << "x read back " << e.x;
        for (int i = 0; i < 3; ++i) {
          EXPECT_GE(e[i], 0.0f);
          EXPECT_LT(e[i], 360.0f);
        }
        EXPECT_LT(Quat::angle(q, Quat::euler(e)), 0.002f) << "euler (" << x << ", " << y << ", " << z << ") -> " << e;
      }
}

TEST(Quat, FromToRotation) {
  struct Case {
    Vec3 from, to;
    Quat expected;
  };
  const std::vector<Case> cases = {
      {Vec3::forward(), Vec3::right(), {0, kS2, 0, kS2}},         // 90 about up
      {Vec3::up(), Vec3::forward(), {kS2, 0, 0, kS2}},            // 90 about right
      {{0, 0, 3}, {4, 0, 0}, {0, kS2, 0, kS2}},                   // lengths do not matter
      {{1, 0, 0}, {1, 1, 0}, {0, 0, kSin225, kCos225}},           // 45 about forward
      {{0, 2, 0}, {0, 5, 0}, {0, 0, 0, 1}},                       // same direction
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0, 1}},                       // zero vectors: identity
      {{1, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_TRUE(sameRotation(Quat::fromToRotation(c.from, c.to), c.expected)) << c.from << " -> " << c.to;

  // Opposite vectors: a half turn about some axis perpendicular to from.
  const std::vector<Vec3> froms = {Vec3::forward(), Vec3::right(), Vec3::up(), {1, 1, 0}, {0.3f, -2, 5}};
  for (const Vec3& f : froms) {
    const Quat q = Quat::fromToRotation(f, f * -2.0f);
    EXPECT_NEAR(q.norm(), 1.0f, 1e-5f) << f;
    EXPECT_NEAR(q.w, 0.0f, 1e-5f) << f;
    EXPECT_NEAR(dot(Vec3{q.x, q.y, q.z}, f), 0.0f, 1e-5f) << f;
    EXPECT_TRUE(vecNear(q * f.normalized(), -f.normalized(), 1e-5f)) << f;
  }
  // General pairs: the result takes from's direction onto to's and turns about their common normal.
  const std::vector<std::pair<Vec3, Vec3>> pairs = {{{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 1, 0}, {0.01f, -1, 0}},
                                                     {{5, 0, 0}, {-1, 0.001f, 0}}};
  for (const auto& [a, b] : pairs) {
    const Quat q = Quat::fromToRotation(a, b);
    EXPECT_TRUE(vecNear(q * a.normalized(), b.normalized(), 1e-4f)) << a << " -> " << b;
    EXPECT_NEAR(2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))) * kRad2Deg, angle(a, b), 1e-2f) << a << " -> " << b;
  }
  // Nearly equal and nearly opposite directions keep their small difference (a slow turn
  // applied frame by frame must not snap to identity or to an arbitrary half turn).
  const std::vector<std::pair<Vec3, Vec3>> fine = {{{1, 0, 0}, {1, 2e-4f, 0}},   {{0, 0, 1}, {1e-4f, 0, 1}},
                                                    {{1, 0, 0}, {-1, 2e-4f, 0}},  {{0, 2, 0}, {3e-4f, -1, 0}},
                                                    {{5, 0, 0}, {-1, 0.001f, 0}}};
  for (const auto& [a, b] : fine) {
    const Quat q = Quat::fromToRotation(a, b);
    EXPECT_TRUE(vecNear(q * a.normalized(), b.normalized(), 2e-6f)) << a << " -> " << b;
    EXPECT_NEAR(q.norm(), 1.0f, 1e-6f);
  }
}

TEST(Quat, LookRotation) {
  struct Case {
    Vec3 forward, up;
    Quat expected;
  };
  const std::vector<Case> cases = {
      {Vec3::forward(), Vec3::up(), {0, 0, 0, 1}},
      {Vec3::right(), Vec3::up(), {0, kS2, 0, kS2}},           // yaw 90
      {Vec3::back(), Vec3::up(), {0, 1, 0, 0}},                // yaw 180
      {Vec3::left(), Vec3::up(), {0, -kS2, 0, kS2}},           // yaw -90
      {{1, 0, 1}, Vec3::up(), {0, kSin225, 0, kCos225}},       // yaw 45
      {{0, 1, 1}, Vec3::up(), {-kSin225, 0, 0, kCos225}},      // looking up is a negative pitch
      {{0, 0, 5}, Vec3::right(), {0, 0, -kS2, kS2}},           // up hint = right: roll -90
      {Vec3::zero(), Vec3::up(), {0, 0, 0, 1}},                // zero forward: identity
      // Vertical forward: the shortest turn from world forward.
      {Vec3::up(), Vec3::up(), {-kS2, 0, 0, kS2}},
      {Vec3::down(), Vec3::up(), {kS2, 0, 0, kS2}},
      {{0, 3, 0}, {0, -1, 0}, {-kS2, 0, 0, kS2}},
      {Vec3::right(), Vec3::zero(), {0, kS2, 0, kS2}},          // zero up: same fallback
  };
  for (const Case& c : cases) {
    const Quat q = Quat::lookRotation(c.forward, c.up);
    EXPECT_TRUE(q.isFinite()) << c.forward;
    EXPECT_TRUE(sameRotation(q, c.expected)) << "forward " << c.forward << " up " << c.up;
  }
  EXPECT_TRUE(vecNear(Quat::lookRotation(Vec3::up()).eulerAngles(), Vec3{270, 0, 0}, 1e-3f));
  EXPECT_TRUE(vecNear(Quat::lookRotation(Vec3::down()).eulerAngles(), Vec3{90, 0, 0}, 1e-3f));

  // General directions: forward lands on the direction, up stays in the plane of (up hint,
  // forward) on the hint's side, and the result is unit.
  const std::vector<std::pair<Vec3, Vec3>> pairs = {
      {{1, 2, 3}, Vec3::up()}, {{-4, -1, 0.5f}, Vec3::up()}, {{0.2f, 0.1f, -1}, {1, 1, 0}}, {{0, -1, 0.01f}, Vec3::up()}};
  for (const auto& [f, u] : pairs) {
    const Quat q = Quat::lookRotation(f, u);
    EXPECT_NEAR(q.norm(), 1.0f, 1e-5f);
    EXPECT_TRUE(vecNear(q * Vec3::forward(), f.normalized(), 1e-5f)) << f;
    const Vec3 qu = q * Vec3::up();
    EXPECT_NEAR(dot(qu, cross(u, f).normalized()), 0.0f, 1e-5f) << f;
    EXPECT_GT(dot(qu, u), 0.0f) << f;
  }
}

TEST(Quat, InverseOfNonUnitAndZero) {
  struct Case {
    Quat q, inverse;
  };
  const std::vector<Case> cases = {
      {{0, kS2, 0, kS2}, {0, -kS2, 0, kS2}},                                    // unit: the conjugate
      {{0, 2, 0, 2}, {0, -0.25f, 0, 0.25f}},                                    // conjugate / 8
      {{1, 2, 3, 4}, {-1.0f / 30, -2.0f / 30, -3.0f / 30, 4.0f / 30}},         // conjugate / 30
      {{0, 0, 0, 0}, {0, 0, 0, 0}},                                             // zero stays zero
  };
  for (const Case& c : cases) {
    const Quat inv = c.q.inverse();
    EXPECT_NEAR(inv.x, c.inverse.x, 1e-6f) << c.q;
    EXPECT_NEAR(inv.y, c.inverse.y, 1e-6f) << c.q;
    EXPECT_NEAR(inv.z, c.inverse.z, 1e-6f) << c.q;
    EXPECT_NEAR(inv.w, c.inverse.w, 1e-6f) << c.q;
    if (!c.q.isZero()) {
      EXPECT_TRUE(sameRotation(c.q * inv, Quat::identity())) << c.q;
      EXPECT_TRUE(sameRotation(inv * c.q, Quat::identity())) << c.q;
    }
  }
  // A unit rotation and its inverse undo each other on vectors.
  const Quat q = Quat::euler(10, 20, 30);
  EXPECT_TRUE(vecNear(q.inverse() * (q * Vec3{1, 2, 3}), Vec3{1, 2, 3}, 1e-5f));
  // normalized() of the zero (or a non-finite) quaternion is identity.
  EXPECT_EQ(Quat(0, 0, 0, 0).normalized(), Quat::identity());
  EXPECT_TRUE(sameRotation(Quat(0, 0, 0, 3).normalized(), Quat::identity()));
}

TEST(Quat, SlerpAndLerpClampT) {
  const Quat a = Quat::identity(), b = Quat::angleAxis(90, Vec3::up());
  const Quat half = Quat::angleAxis(45, Vec3::up());
  struct Case {
    float t;
    Quat expected;
  };
  const std::vector<Case> cases = {
      {0.5f, half}, {0, a}, {1, b}, {-1, a}, {2, b}, {0.25f, Quat::angleAxis(22.5f, Vec3::up())},
  };
  for (const Case& c : cases) EXPECT_TRUE(sameRotation(Quat::slerp(a, b, c.t), c.expected)) << "t=" << c.t;
  // nlerp agrees with slerp at the ends and the midpoint.
  EXPECT_TRUE(sameRotation(Quat::lerp(a, b, 0.5f), half));
  EXPECT_TRUE(sameRotation(Quat::lerp(a, b, 3.0f), b));
  EXPECT_TRUE(sameRotation(Quat::lerp(a, b, -3.0f), a));
  // Unclamped extrapolates: t = 2 is 180 degrees.
  EXPECT_TRUE(sameRotation(Quat::slerpUnclamped(a, b, 2.0f), Quat{0, 1, 0, 0}));
  // The shortest way is taken whatever the sign of the target.
  const Quat negB{-b.x, -b.y, -b.z, -b.w};
  EXPECT_TRUE(sameRotation(Quat::slerp(a, negB, 0.5f), half));
  EXPECT_TRUE(sameRotation(Quat::lerp(a, negB, 0.5f), half));
  // Non-unit inputs are normalised.
  EXPECT_TRUE(sameRotation(Quat::slerp(Quat{0, 0, 0, 2}, Quat{0, 3 * kS2, 0, 3 * kS2}, 0.5f), half));
}

TEST(Quat, AngleBetweenAndRotateTowards) {
  const Quat yaw90 = Quat::angleAxis(90, Vec3::up());
  EXPECT_NEAR(Quat::angle(Quat::identity(), yaw90), 90, 1e-3f);
  EXPECT_NEAR(Quat::angle(Quat::identity(), Quat{-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w}), 90, 1e-3f);
  EXPECT_NEAR(Quat::angle(Quat::identity(), Quat::angleAxis(270, Vec3::up())), 90, 1e-3f);
  EXPECT_NEAR(Quat::angle(yaw90, yaw90), 0, 1e-3f);
  EXPECT_TRUE(sameRotation(Quat::rotateTowards(Quat::identity(), yaw90, 30), Quat::angleAxis(30, Vec3::up())));
  EXPECT_TRUE(sameRotation(Quat::rotateTowards(Quat::identity(), yaw90, 200), yaw90));
}

}  // namespace
