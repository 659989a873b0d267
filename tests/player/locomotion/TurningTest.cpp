// Turning from the right stick: snaps once per push, smooth turns at the set rate, both about
// the rig root's own origin and up axis.
#include "tests/player/locomotion/LocomotionFixture.h"

#include "engine/math/Quat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using engine::Quat;
using engine::Vec3;
using engine::XRState;
using locotest::LocoWorld;
using locotest::LogicRig;

namespace {

// Signed yaw of the rig root in degrees, (-180, 180].
float yawOf(const engine::GameObject& g) {
  const Vec3 f = g.transform().forward();
  return std::atan2(f.x, f.z) * 57.29578f;
}

void rightX(LocoWorld& w, float x) {
  w.input([x](XRState& s) { s.hands[1].thumbstick = {x, 0}; });
}

}  // namespace

TEST(Turning, SnapOncePerPushOfTheStick) {
  // A sequence of right-stick x values, one per frame, and the yaw after each (degrees), with
  // the saved default 0.45: 40.5 degrees per snap.
  struct Frame {
    float x;
    float yaw;
  };
  const std::vector<Frame> frames = {
      {0, 0},       {0.8f, 40.5f}, {0.8f, 40.5f}, {1, 40.5f},    {0.7f, 40.5f},   // held: one snap
      {0.8f, 81},   {0.8f, 81},                                                   // back to 0.7, pushed again
      {-0.8f, 81},  {-1, 81},                                                     // across without the dead band
      {0.5f, 81},   {-0.71f, 40.5f}, {-0.7f, 40.5f}, {0.7f, 40.5f},               // exactly 0.7 never snaps
      {-0.9f, 0},   {0, 0},
  };
  LocoWorld w;
  LogicRig rig(w);
  rig.pc->SetRotationSpeed(0.45f);
  int i = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(testing::Message() << "frame " << i++ << " x " << f.x);
    rightX(w, f.x);
    w.step();
    EXPECT_NEAR(yawOf(*rig.root), f.yaw, 1e-3f);
    EXPECT_EQ(rig.pc->snapBlocked, std::fabs(f.x) > 0.7f);
  }
}

TEST(Turning, SnapAngleIsSnapStepTimesNinety) {
  for (float step : {0.25f, 0.45f, 1.0f}) {
    SCOPED_TRACE(step);
    LocoWorld w;
    LogicRig rig(w);
    rig.pc->snapStep = step;
    rightX(w, 0.9f);
    w.step(3);
    const float expected = step * 90 > 180 ? step * 90 - 360 : step * 90;
    EXPECT_NEAR(yawOf(*rig.root), expected, 1e-3f);
  }
}

TEST(Turning, SmoothTurnsAtTheSetRate) {
  struct Case {
    float x, speed, degreesPerSecond;
  };
  const Case cases[] = {{1, 0.45f, 81}, {-1, 0.45f, -81}, {0.5f, 0.45f, 40.5f},
                        {0.1f, 0.45f, 0}, {0.11f, 0.45f, 8.91f}, {1, 0.2f, 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " speed " << c.speed);
    LocoWorld w;
    LogicRig rig(w);
    rig.pc->SetRotation(false);
    rig.pc->SetRotationSpeed(c.speed);
    rightX(w, c.x);
    w.step(45);  // 45 steps of 1/90 s
    EXPECT_NEAR(yawOf(*rig.root), c.degreesPerSecond * 0.5f, 1e-2f);
    EXPECT_FALSE(rig.pc->snapBlocked);
  }
}

TEST(Turning, SmoothTurnFollowsThePhysicsStepLength) {
  LocoWorld w;
  LogicRig rig(w);
  rig.pc->SetRotation(false);
  rig.pc->SetRotationSpeed(0.45f);
  // Slow motion at a quarter: the step shrinks with the time scale, one step per frame remains.
  w.world.time().setTimeScale(0.25f);
  w.world.time().setFixedDeltaTime(1.0f / 360.0f);
  rightX(w, 1);
  w.step(45);  // 45 steps of 1/360 s
  EXPECT_NEAR(yawOf(*rig.root), 81.0f / 8, 2e-2f);
}

TEST(Turning, TurnsAboutTheRigOriginNotTheHead) {
  struct Case {
    Vec3 headLocal;
  };
  const Case cases[] = {{{0, 1.7f, 0}}, {{0.3f, 1.6f, 0.2f}}, {{-0.5f, 1.7f, -0.4f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.headLocal.x << "," << c.headLocal.z);
    LocoWorld w;
    LogicRig rig(w);
    rig.root->transform().setPosition({1, 0, 2});
    rig.pc->offsetAcc = 0;  // keep the anchor drift out of the root's position
    rig.pc->snapStep = 1;  // 90 degrees
    w.input([&](XRState& s) { s.head = {c.headLocal, Quat::identity()}; });
    w.step(2);
    const Vec3 before = rig.head->transform().position();
    rightX(w, 1);
    w.step();
    const Vec3 after = rig.head->transform().position();
    EXPECT_NEAR(yawOf(*rig.root), 90, 1e-3f);
    EXPECT_NEAR(rig.root->transform().position().x, 1, 1e-5f);
    EXPECT_NEAR(rig.root->transform().position().z, 2, 1e-5f);
    // The head swings about the root: (x, z) offset turned by +90 about y becomes (z, -x).
    EXPECT_NEAR(after.x, 1 + c.headLocal.z, 1e-4f);
    EXPECT_NEAR(after.z, 2 - c.headLocal.x, 1e-4f);
    EXPECT_NEAR(after.y, before.y, 1e-5f);
    if (c.headLocal.x == 0 && c.headLocal.z == 0) {
      EXPECT_NEAR(after.x, before.x, 1e-5f) << "a head over the origin stays over the same floor point";
      EXPECT_NEAR(after.z, before.z, 1e-5f);
    }
  }
}

TEST(Turning, TurnsAboutTheRigsOwnUpAxis) {
  LocoWorld w;
  LogicRig rig(w);
  const Quat tilt = Quat::euler(0, 0, 30);  // a rig root rolled 30 degrees (a tilted platform)
  rig.root->transform().setRotation(tilt);
  rig.pc->snapStep = 0.5f;  // 45 degrees
  rightX(w, 1);
  w.step();
  const Quat expected = tilt * Quat::angleAxis(45, Vec3::up());
  EXPECT_GT(std::fabs(Quat::dot(rig.root->transform().rotation(), expected)), 0.99999f);
}
