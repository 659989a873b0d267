// The trackers' rotation error against a double-precision reference, across the fast series
// range near identity, its edge, and the library range up to the wrap at 180 degrees.
#include "engine/math/RotationError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::Quat;
using engine::Vec3;

namespace {

TEST(RotationError, MatchesADoublePrecisionReference) {
  const double angles[] = {1e-4, 0.003, 0.01, 0.5, 5, 11, 11.4, 11.5, 12, 45, 90, 135, 179.9, 180.1, 200, 270, 359.99};
  const Vec3 axes[] = {{0, 1, 0}, {1, 0, 0}, Vec3{0.3f, -0.5f, 0.8f}.normalized()};
  const Quat froms[] = {Quat::identity(), Quat::euler(20, -35, 60)};
  for (const Quat& from : froms) {
    for (const Vec3& axis : axes) {
      for (double deg : angles) {
        // to = rotation(deg about axis) * from, built in double.
        const double half = deg * M_PI / 360.0;
        const Quat d{static_cast<float>(axis.x * std::sin(half)), static_cast<float>(axis.y * std::sin(half)),
                     static_cast<float>(axis.z * std::sin(half)), static_cast<float>(std::cos(half))};
        const Quat to = d * from;
        Vec3 err;
        ASSERT_TRUE(engine::rotationErrorDegrees(to, from, err));
        const double wrapped = deg > 180 ? deg - 360 : deg;
        const Vec3 want = axis * static_cast<float>(wrapped);
        // Composing to = d * from in float costs about 1e-5 degrees absolute (unit-quaternion
        // rounding); an arc cosine of w would be off by about 0.02 degrees near identity.
        const float tol = 2e-5f * static_cast<float>(std::fabs(wrapped)) + 1e-5f;
        EXPECT_NEAR(err.x, want.x, tol) << deg << " deg";
        EXPECT_NEAR(err.y, want.y, tol) << deg << " deg";
        EXPECT_NEAR(err.z, want.z, tol) << deg << " deg";
      }
    }
  }
}

TEST(RotationError, ScaleOfTheComparedOrientationDoesNotMatter) {
  const Quat to = Quat::angleAxis(30, Vec3::up());
  Vec3 a, b;
  ASSERT_TRUE(engine::rotationErrorDegrees(to, Quat::identity(), a));
  ASSERT_TRUE(engine::rotationErrorDegrees(to, Quat{0, 0, 0, 3}, b));
  EXPECT_NEAR(a.y, 30.0f, 1e-4f);
  EXPECT_NEAR(b.y, a.y, 1e-5f);
}

TEST(RotationError, UnusableRotationsGiveNoError) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Quat bad[] = {{0, 0, 0, 0}, {nan, 0, 0, 1}, {0, 0, inf, 1}, {1e-7f, 0, 0, 0}};
  for (const Quat& q : bad) {
    Vec3 err{1, 1, 1};
    EXPECT_FALSE(engine::rotationErrorDegrees(Quat::identity(), q, err));
    EXPECT_EQ(err, Vec3{});
    EXPECT_FALSE(engine::rotationErrorDegrees(q, Quat::identity(), err));
    EXPECT_EQ(err, Vec3{});
  }
  Vec3 err{1, 1, 1};
  EXPECT_TRUE(engine::rotationErrorDegrees(Quat{0, 0, 0, -1}, Quat::identity(), err)) << "negated identity";
  EXPECT_EQ(err, Vec3{});
}

}  // namespace
