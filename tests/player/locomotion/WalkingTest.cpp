// Walking: the ball's angular velocity from the left stick, turned by the head's yaw, with the
// dead zone, crouch slow-down, the clicked stick and the ground rule.
#include "tests/player/locomotion/LocomotionFixture.h"

#include "engine/math/Quat.h"

#include <gtest/gtest.h>

using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using engine::XRState;
using locotest::LocoWorld;
using locotest::LogicRig;

namespace {

// Centre velocity direction of a ball rolling without slipping with angular velocity w on a
// floor below it: w x up.
Vec3 rollDirection(const Vec3& w) { return engine::cross(w, Vec3::up()).normalized(); }

void headAt(XRState& s, const Quat& q) { s.head = {{0, 1.7f, 0}, q}; }

}  // namespace

TEST(Walking, StickForwardRollsAlongTheHeadsFlattenedForwardWhateverThePitch) {
  struct Case {
    float yaw, pitch, roll;
  };
  const Case cases[] = {{0, 0, 0},    {0, 60, 0},    {0, -70, 0},  {90, 30, 0},   {-45, 80, 0},
                        {135, -80, 0}, {200, 45, 20}, {30, 0, -35}, {-170, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch << " roll " << c.roll);
    LocoWorld w;
    LogicRig rig(w);
    const Quat q = Quat::euler(c.pitch, c.yaw, c.roll);
    w.input([&](XRState& s) {
      headAt(s, q);
      s.hands[0].thumbstick = {0, 1};
    });
    w.step(2);
    const Vec3 wv = rig.ball->angularVelocity();
    EXPECT_NEAR(wv.magnitude(), rig.pc->torqueFactor, 1e-2f);
    EXPECT_NEAR(wv.y, 0, 1e-3f) << "the spin axis stays horizontal";
    const Vec3 headForward = q * Vec3::forward();
    const Vec3 expected = Vec3{headForward.x, 0, headForward.z}.normalized();
    const Vec3 got = rollDirection(wv);
    EXPECT_NEAR(got.x, expected.x, 1e-3f);
    EXPECT_NEAR(got.z, expected.z, 1e-3f);
  }
}

TEST(Walking, StickDirectionsRollForwardBackLeftAndRightOfTheHead) {
  struct Case {
    Vec2 stick;
    Vec3 roll;  // expected centre direction with the head turned 90 degrees to the right
  };
  // Head yawed +90: its forward is world +x, its right is world -z.
  const Case cases[] = {{{0, 1}, {1, 0, 0}}, {{0, -1}, {-1, 0, 0}}, {{1, 0}, {0, 0, -1}}, {{-1, 0}, {0, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stick " << c.stick.x << "," << c.stick.y);
    LocoWorld w;
    LogicRig rig(w);
    w.input([&](XRState& s) {
      headAt(s, Quat::euler(0, 90, 0));
      s.hands[0].thumbstick = c.stick;
    });
    w.step(2);
    const Vec3 got = rollDirection(rig.ball->angularVelocity());
    EXPECT_NEAR(got.x, c.roll.x, 1e-4f);
    EXPECT_NEAR(got.z, c.roll.z, 1e-4f);
  }
}

TEST(Walking, SpinFollowsStickDeadZoneCrouchAndClick) {
  struct Case {
    Vec2 left;
    float rightY;
    bool click;
    float spin;  // expected |angular velocity| in units of torqueFactor
  };
  const Case cases[] = {
      {{0.05f, 0}, 0, false, 0},                 // on the dead zone: nothing
      {{0, 0.0499f}, 0, false, 0},
      {{0.0f, 0.0f}, 0, false, 0},
      {{0.051f, 0}, 0, false, 0.051f},          // just past: the full proportional value
      {{0.3f, 0.4f}, 0, false, 0.5f},
      {{0, 1}, 0, false, 1},
      {{0, 1}, 1, false, 1},                    // right stick pushed away: no crouch
      {{0, 1}, -1, false, 0.75f},               // full crouch: 75 %
      {{0, 1}, -0.5f, false, 0.875f},
      {{0, 1}, 0, true, 1.5f},                  // clicked: 1.5 times
      {{0, 1}, -1, true, 1.125f},               // clicked while crouching
      {{0.03f, 0.03f}, 0, true, 0},             // length 0.042: dead even when clicked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "left " << c.left.x << "," << c.left.y << " rightY " << c.rightY << " click " << c.click);
    LocoWorld w;
    LogicRig rig(w);
    rig.pc->torqueFactor = 8;
    w.input([&](XRState& s) {
      s.hands[0].thumbstick = c.left;
      s.hands[0].thumbstickClick = c.click;
      s.hands[1].thumbstick = {0, c.rightY};
    });
    w.step(3);  // the crouch of a step slows the walking of the next one
    EXPECT_NEAR(rig.ball->angularVelocity().magnitude(), c.spin * 8, 1e-4f);
    EXPECT_FLOAT_EQ(rig.pc->crouchInput, c.rightY < 0 ? -c.rightY : 0);
  }
}

TEST(Walking, StopsTheBallWhenTheStickReturnsOrMovementIsOff) {
  LocoWorld w;
  LogicRig rig(w);
  w.input([](XRState& s) { s.hands[0].thumbstick = {0, 1}; });
  w.step(2);
  ASSERT_GT(rig.ball->angularVelocity().magnitude(), 1);
  w.input([](XRState& s) { s.hands[0].thumbstick = {0, 0.02f}; });
  w.step();
  EXPECT_EQ(rig.ball->angularVelocity().magnitude(), 0) << "set to zero, not left to coast";

  w.input([](XRState& s) { s.hands[0].thumbstick = {0, 1}; });
  w.step();
  ASSERT_GT(rig.ball->angularVelocity().magnitude(), 1);
  rig.pc->movement = false;
  w.step();
  EXPECT_EQ(rig.ball->angularVelocity().magnitude(), 0);
  EXPECT_TRUE(rig.pc->isGrounded);
}

TEST(Walking, AirborneStopsTheBall) {
  LocoWorld w;
  LogicRig rig(w, /*withFloor=*/false);
  rig.ball->setAngularVelocity({3, 0, 0});
  w.input([](XRState& s) { s.hands[0].thumbstick = {0, 1}; });
  w.step(2);
  EXPECT_FALSE(rig.pc->isGrounded);
  EXPECT_EQ(rig.ball->angularVelocity().magnitude(), 0);
}

TEST(Walking, GroundRayReachesHalfThePistonScaleLengthPlusTwentyCentimetres) {
  // Unit scale: reach 0.5 * sqrt(3) + 0.2 = 1.066 m; scale 0.2: 0.5 * 0.346 + 0.2 = 0.373 m.
  struct Case {
    float scale, floorDepth;  // floor top this far below the piston (m)
    bool grounded;
  };
  const Case cases[] = {{1, 1.0f, true},  {1, 1.1f, false}, {0.2f, 0.35f, true},
                        {0.2f, 0.4f, false}, {0.2f, 0.1f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " depth " << c.floorDepth);
    LocoWorld w;
    LogicRig rig(w, /*withFloor=*/false);
    rig.piston->transform().setLocalScale({c.scale, c.scale, c.scale});
    w.staticBox("Floor", {0, 0.2f - c.floorDepth - 0.05f, 0}, {4, 0.1f, 4});
    w.step(2);
    EXPECT_EQ(rig.pc->isGrounded, c.grounded);
  }
}

TEST(Walking, GroundLayerMaskDecidesWhatCountsAsGround) {
  LocoWorld w;
  LogicRig rig(w);
  rig.floor->setLayer(9);
  rig.pc->groundLayer = 1 << 9;
  w.step(2);
  EXPECT_TRUE(rig.pc->isGrounded);
  rig.pc->groundLayer = 1 << 8;
  w.step();
  EXPECT_FALSE(rig.pc->isGrounded);
}
