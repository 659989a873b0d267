// Mat4: translation * rotation * scale, column vectors, inverse.
#include "engine/math/Mat4.h"
#include "tests/engine/math/MathTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using zovtest::vecNear;

namespace {

TEST(Mat4, TrsAppliesScaleThenRotationThenTranslation) {
  // Yaw 90 maps (x, y, z) to (z, y, -x).
  const Mat4 m = Mat4::trs({1, 2, 3}, Quat::angleAxis(90, Vec3::up()), {2, 3, 4});
  struct Case {
    Vec3 p, point, vector;
  };
  const std::vector<Case> cases = {
      {{1, 1, 1}, {5, 5, 1}, {4, 3, -2}},   // scaled (2, 3, 4), turned (4, 3, -2), moved
      {{0, 0, 0}, {1, 2, 3}, {0, 0, 0}},
      {{0, 0, 1}, {5, 2, 3}, {4, 0, 0}},
      {{-1, 0, 0}, {1, 2, 5}, {0, 0, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(vecNear(m.multiplyPoint3x4(c.p), c.point)) << c.p;
    EXPECT_TRUE(vecNear(m.multiplyPoint(c.p), c.point)) << c.p;
    EXPECT_TRUE(vecNear(m.multiplyVector(c.p), c.vector)) << c.p;
  }
  // Layout: m[col][row]; the last column holds the translation.
  EXPECT_FLOAT_EQ(m.at(0, 3), 1);
  EXPECT_FLOAT_EQ(m.at(1, 3), 2);
  EXPECT_FLOAT_EQ(m.at(2, 3), 3);
  EXPECT_NEAR(m.at(0, 2), 4, 1e-6f);  // forward * 4 lands on right
  EXPECT_NEAR(m.at(2, 0), -2, 1e-6f);  // right * 2 lands on back
  EXPECT_FLOAT_EQ(m.at(3, 3), 1);
  EXPECT_TRUE(vecNear(m.getTranslation(), {1, 2, 3}));
  // Non-unit rotations are normalised.
  const Mat4 m2 = Mat4::trs({1, 2, 3}, Quat{0, 2, 0, 2}, {2, 3, 4});
  EXPECT_TRUE(vecNear(m2.multiplyPoint3x4({1, 1, 1}), {5, 5, 1}));
}

TEST(Mat4, ProductAndInverse) {
  const Mat4 a = Mat4::trs({1, -2, 0.5f}, Quat::euler(20, 40, 60), {1, 2, 0.5f});
  const Mat4 b = Mat4::trs({-3, 0, 2}, Quat::euler(-10, 170, 5), {3, 3, 3});
  const std::vector<Vec3> points = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 2}};
  for (const Vec3& p : points) {
    // (a * b) p = a (b p)
    EXPECT_TRUE(vecNear((a * b).multiplyPoint3x4(p), a.multiplyPoint3x4(b.multiplyPoint3x4(p)), 1e-4f)) << p;
    EXPECT_TRUE(vecNear(a.inverse().multiplyPoint3x4(a.multiplyPoint3x4(p)), p, 1e-4f)) << p;
  }
  const Mat4 id = a * a.inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.at(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
  // Translation and scaling compose like trs.
  const Mat4 ts = Mat4::translation({1, 2, 3}) * Mat4::scaling({2, 2, 2});
  EXPECT_TRUE(vecNear(ts.multiplyPoint3x4({1, 1, 1}), {3, 4, 5}));
  // Inverse of a pure scale and translation, by hand.
  const Mat4 inv = Mat4::trs({4, 0, 0}, Quat::identity(), {2, 4, 8}).inverse();
  EXPECT_TRUE(vecNear(inv.multiplyPoint3x4({6, 4, 8}), {1, 1, 1}));
  // Singular: the zero matrix.
  const Mat4 z = Mat4::scaling({1, 0, 1}).inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(z.at(r, c), 0.0f);
  // Transpose swaps rows and columns.
  const Mat4 t = a.transposed();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t.at(r, c), a.at(c, r));
}

TEST(Mat4, PerspectiveAndView) {
  // fov 90, aspect 1: x and y divided by z; near plane to -1, far plane to +1.
  const Mat4 p = Mat4::perspective(90, 1, 1, 10);
  EXPECT_TRUE(vecNear(p.multiplyPoint({0, 0, 1}), {0, 0, -1}));
  EXPECT_TRUE(vecNear(p.multiplyPoint({0, 0, 10}), {0, 0, 1}));
  // z' = (11/9 * 2 - 20/9) / 2 = 1/9.
  EXPECT_TRUE(vecNear(p.multiplyPoint({2, -1, 2}), {1, -0.5f, 1.0f / 9.0f}));
  // A camera at eye turned by yaw 90 sees a point 5 m ahead of it at (0, 0, 5).
  const Vec3 eye{1, 2, 3};
  const Quat rot = Quat::angleAxis(90, Vec3::up());
  const Mat4 v = Mat4::view(eye, rot);
  EXPECT_TRUE(vecNear(v.multiplyPoint3x4(eye + rot * Vec3{0, 0, 5}), {0, 0, 5}, 1e-5f));
  EXPECT_TRUE(vecNear(v.multiplyPoint3x4(eye), {0, 0, 0}, 1e-5f));
}

}  // namespace
