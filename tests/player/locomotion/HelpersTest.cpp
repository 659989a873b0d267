// DirectionTracker, LocoMotionSphere and LocoMotionHandSphere against hand-computed values.
#include "tests/player/locomotion/LocomotionFixture.h"

#include "engine/math/Quat.h"
#include "player/LocoMotionHandSphere.h"
#include "player/LocoMotionSphere.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Quat;
using engine::Vec3;
using locotest::LocoWorld;

namespace {

// Heading in degrees, measured from +z towards +x, so a forward of (1, 0, 0) gives 90. The result
// stays within -180 to 180; expected yaws must lie in that range, because the comparisons do no
// wrapping.
float yawOf(const engine::Transform& t) {
  const Vec3 f = t.forward();
  return std::atan2(f.x, f.z) * 57.29578f;
}

// The shaped proportional term of PDController for error e and gain pk.
Vec3 shapedP(const Vec3& e, float pk) {
  // The gain grows with the size of the whole vector, so the axes are not independent. An error
  // 0.1 long with pk 100 gives |P| = 10, a factor of 0.507 and a result 5.07 long.
  const Vec3 P = e * pk;
  return P * (0.5f + 0.0007f * P.magnitude());
}

}  // namespace

TEST(DirectionTracker, YawOnlyFrameAtTheHead) {
  struct Case {
    float pitch, yaw, roll;
    float expectedYaw;
  };
  const Case cases[] = {
      {0, 30, 0, 30},   {40, 30, 0, 30},  {-60, -120, 0, -120}, {0, 170, 25, 170},
      {85, 30, 0, 30},  // looking steeply down: up.y = 0.087, the up vector gives the heading
      {89, -60, 0, -60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw << " roll " << c.roll);
    LocoWorld w;
    engine::GameObject& root = w.scene().createObject("Root");
    engine::GameObject& head = w.scene().createObject("Head");
    head.transform().setParent(&root.transform(), false);
    // Head and direction frame share one parent, so their local positions compare directly; the
    // unrotated root makes world yaw equal local yaw.
    head.transform().setLocalPositionAndRotation({0.2f, 1.6f, 0.1f}, Quat::euler(c.pitch, c.yaw, c.roll));
    engine::GameObject& dir = w.scene().createObject("Direction");
    dir.transform().setParent(&root.transform(), false);
    DirectionTracker& dt = dir.addComponent<DirectionTracker>();
    dt.source = &head.transform();
    // Nonzero on every axis, so the checks below can tell a cleared y from an untouched x.
    dt.handDir = {1, 2, 3};
    w.step();
    const Vec3 p = dir.transform().localPosition();
    EXPECT_NEAR(p.x, 0.2f, 1e-6f);
    EXPECT_NEAR(p.y, 1.6f, 1e-6f);
    EXPECT_NEAR(p.z, 0.1f, 1e-6f);
    EXPECT_NEAR(yawOf(dir.transform()), c.expectedYaw, 1e-2f);
    EXPECT_NEAR(dir.transform().up().y, 1, 1e-5f) << "no pitch or roll";
    EXPECT_EQ(dt.handDir.y, 0);
    EXPECT_EQ(dt.handDir.x, 1);
  }
}

TEST(DirectionTracker, UpsideDownHeadKeepsTheLastYaw) {
  LocoWorld w;
  engine::GameObject& head = w.scene().createObject("Head");
  head.transform().setRotation(Quat::euler(0, 40, 0));
  engine::GameObject& dir = w.scene().createObject("Direction");
  dir.addComponent<DirectionTracker>().source = &head.transform();
  w.step();
  // Establishes a heading other than the initial 0, so that keeping it can be told apart from
  // never having set it.
  ASSERT_NEAR(yawOf(dir.transform()), 40, 1e-3f);
  // This pose's forward is +z: a tracker that still took its heading from it would turn to 0
  // instead of staying at 40.
  head.transform().setRotation(Quat::euler(0, 0, 180));  // up points straight down
  w.step();
  EXPECT_NEAR(yawOf(dir.transform()), 40, 1e-3f);
}

TEST(LocoMotionSphere, PushesOnlyVerticallyTowardsTheRigHeightPlusTheLift) {
  struct Case {
    float input, effective;
  };
  // Inputs outside 0 to 1 are clamped: 3 acts as 1 and -1 as 0. The clamped value is also written
  // back to the input field.
  for (const Case c : {Case{0, 0}, Case{0.5f, 0.5f}, Case{3, 1}, Case{-1, 0}}) {
    SCOPED_TRACE(c.input);
    LocoWorld w;
    engine::GameObject& rig = w.scene().createObject("Player");
    rig.setTag("Player");
    rig.transform().setPosition({0, 0.4f, 0});
    engine::GameObject& head = w.scene().createObject("MainCamera");
    head.setTag("MainCamera");
    head.transform().setPosition({0.3f, 1.7f, -0.2f});
    engine::GameObject& ball = w.scene().createObject("Ball");
    ball.transform().setPosition({0, 0.2f, 0});
    engine::Rigidbody& b = ball.addComponent<engine::Rigidbody>();
    b.setMass(3);
    // Without gravity the velocity read below comes from the controller's push alone.
    b.setUseGravity(false);
    ball.addComponent<engine::SphereCollider>().setRadius(0.1f);
    LocoMotionSphere& s = ball.addComponent<LocoMotionSphere>();
    s.input = c.input;
    w.step();
    EXPECT_FLOAT_EQ(s.input, c.effective);
    EXPECT_EQ(s.attachedForce.magnitude(), 0) << "the first step after creation applies nothing";
    EXPECT_EQ(b.velocity().magnitude(), 0);
    w.step();
    // The body has not moved, so the error is the same and the derivative term is zero.
    const Vec3 e{0.3f, 0.4f + 0.5f * c.effective - 0.2f, -0.2f};
    // The horizontal error is never applied, yet it strengthens the vertical push through the
    // magnitude. For input 0, e = (0.3, 0.2, -0.2) gives |P| = 41.2, a factor of 0.529 and y =
    // 10.6, so one step adds about 0.118 m/s.
    const Vec3 p = shapedP(e, 100);
    EXPECT_NEAR(s.attachedForce.x, p.x, 1e-3f);
    EXPECT_NEAR(s.attachedForce.y, p.y, 1e-3f);
    EXPECT_NEAR(s.attachedForce.z, p.z, 1e-3f);
    // Only (0, y * mass, 0) was applied: dv = a h, whatever the mass.
    EXPECT_NEAR(b.velocity().y, p.y * LocoWorld::kStep, 1e-4f);
    EXPECT_EQ(b.velocity().x, 0);
    EXPECT_EQ(b.velocity().z, 0);
  }
}

TEST(LocoMotionHandSphere, ChasesItsSourceAndTakesItsRotation) {
  LocoWorld w;
  engine::GameObject& target = w.scene().createObject("Target");
  target.transform().setPositionAndRotation({0.5f, 1, 0.25f}, Quat::euler(10, 20, 30));
  engine::GameObject& ball = w.scene().createObject("Ball");
  engine::Rigidbody& b = ball.addComponent<engine::Rigidbody>();
  b.setMass(5);
  b.setUseGravity(false);
  ball.addComponent<engine::SphereCollider>().setRadius(0.05f);
  LocoMotionHandSphere& s = ball.addComponent<LocoMotionHandSphere>();
  s.source = &target.transform();
  w.step();
  EXPECT_EQ(b.velocity().magnitude(), 0);
  // The rotation is taken over in the first step, before any push. The absolute value is needed
  // because q and -q are the same rotation; the limit allows about half a degree.
  EXPECT_GT(std::fabs(Quat::dot(ball.transform().rotation(), target.transform().rotation())), 0.99999f);
  w.step();
  // Unlike the other sphere, this one is pushed on all three axes. |P| = 114.6 gives a factor of
  // 0.58, so y gains 58.0 / 90 = 0.645 m/s, with the mass of 5 cancelled out.
  const Vec3 p = shapedP({0.5f, 1, 0.25f}, 100);
  const Vec3 v = b.velocity();
  EXPECT_NEAR(v.x, p.x * LocoWorld::kStep, 1e-4f);
  EXPECT_NEAR(v.y, p.y * LocoWorld::kStep, 1e-4f);
  EXPECT_NEAR(v.z, p.z * LocoWorld::kStep, 1e-4f);
  // It settles on the source.
  w.step(400);
  EXPECT_LT((ball.transform().position() - target.transform().position()).magnitude(), 0.01f);
}
