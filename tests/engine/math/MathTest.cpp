/*
 * Converts Euler degrees to a quaternion and back, expecting each angle within 0.001.
 */
#include "engine/math/Quat.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Quat, EulerRoundTrip) {
  const Quat q = Quat::euler(30, 45, 60);
  const Vec3 e = q.eulerAngles();
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 45, 1e-3);
  EXPECT_NEAR(e.z, 60, 1e-3);
}
