// Joints: locked, limited and free axes, drives, breaking, run-time anchors, hinges.
#include "PhysicsTestScene.h"

#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using physics_test::kH;
using physics_test::Rig;

namespace {

using M = ConfigurableJointMotion;

// With gravity off the ball moves only through what the test gives it: a velocity, a drive or a
// joint.
GameObject& ball(Rig& r, const char* name, const Vec3& p, bool gravity = true) {
  GameObject& g = r.world.scene().createObject(name);
  g.transform().setPosition(p);
  g.addComponent<SphereCollider>().setRadius(0.2f);
  auto& rb = g.addComponent<Rigidbody>();
  rb.setUseGravity(gravity);
  return g;
}

// Sets all six motions, so call it before freeing or limiting the axis under test; afterwards it
// would overwrite that choice.
void lockAll(ConfigurableJoint& j) {
  j.xMotion = j.yMotion = j.zMotion = M::Locked;
  j.angularXMotion = j.angularYMotion = j.angularZMotion = M::Locked;
}

TEST(Joints, AllLockedHoldsTwoBodiesTogether) {
  Rig r;
  GameObject& a = ball(r, "A", {0, 0, 0}, false);
  GameObject& b = ball(r, "B", {1, 0, 0}, false);
  auto& j = a.addComponent<ConfigurableJoint>();
  j.setConnectedBody(b.getComponent<Rigidbody>());
  lockAll(j);
  r.step();
  b.getComponent<Rigidbody>()->setVelocity({0, 0, 2});
  b.getComponent<Rigidbody>()->setAngularVelocity({0, 1, 0});
  // The masses are equal, so the pair shares B's momentum and its centre moves at about 1 m/s, 1 m
  // in these 90 steps. Turning can hold A back by no more than half the 1 m spacing.
  r.step(90);
  const Vec3 d = b.transform().position() - a.transform().position();
  EXPECT_NEAR(d.magnitude(), 1.0f, 0.01f);
  EXPECT_GT(a.transform().position().z, 0.3f);  // dragged along
  // The distance check would also pass for a joint that lets the bodies turn against each other;
  // this one covers the locked angular axes.
  EXPECT_LT(Quat::angle(a.transform().rotation(), b.transform().rotation()), 1.0f);
}

TEST(Joints, LimitedAxisStopsAtItsLimitAndZeroLimitHolds) {
  // Zero is the edge case: a limited axis without travel has to hold like a locked one, not act as
  // if it had no limit.
  for (float limit : {0.5f, 0.0f}) {
    Rig r;
    GameObject& a = ball(r, "A", {0, 0, 0});
    auto& j = a.addComponent<ConfigurableJoint>();  // to the world
    lockAll(j);
    j.yMotion = M::Limited;
    j.linearLimit.limit = limit;
    // Free fall covers 0.5 m in about 0.32 s, so after 120 steps (1.33 s) the ball has long been
    // at its stop.
    r.step(120);
    EXPECT_NEAR(a.transform().position().y, -limit, 0.02f) << limit;
    EXPECT_NEAR(a.transform().position().x, 0.0f, 0.01f);
  }
}

TEST(Joints, SoftLinearLimitStretchesBySpring) {
  Rig r;
  GameObject& a = ball(r, "A", {0, 0, 0});
  auto& j = a.addComponent<ConfigurableJoint>();
  lockAll(j);
  j.yMotion = M::Limited;
  j.linearLimit.limit = 0.2f;
  // For 1 kg on 100 N/m, damping of 20 is critical (2 * sqrt(100 * 1)), so the ball settles
  // without swinging well within the 3 s that follow.
  j.linearLimitSpring = {100, 20};
  r.step(270);
  // Past the limit the spring carries the weight: 9.81 N / 100 N/m = 0.098 m more.
  EXPECT_NEAR(a.transform().position().y, -0.2f - 0.0981f, 0.005f);
}

TEST(Joints, PositionDriveUnderGravitySagsLikeASpring) {
  Rig r;
  GameObject& a = ball(r, "A", {0, 0, 0});
  a.getComponent<Rigidbody>()->setMass(2);
  auto& j = a.addComponent<ConfigurableJoint>();
  lockAll(j);
  j.yMotion = M::Free;
  // The force cap is too high to matter. Critical damping for 2 kg on 400 N/m is 2 * sqrt(400 * 2)
  // = 56.6, so 60 lets the ball creep to rest 19.62 / 400 = 0.049 m below its start.
  j.yDrive = {400, 60, 1e9f};
  r.step(270);
  EXPECT_NEAR(a.transform().position().y, -2 * 9.81f / 400, 0.002f);  // m g / k
}

TEST(Joints, FreeAxisMovesFreely) {
  Rig r;
  GameObject& a = ball(r, "A", {0, 0, 0}, false);
  auto& j = a.addComponent<ConfigurableJoint>();
  lockAll(j);
  j.xMotion = M::Free;
  r.step();
  // One push along the free axis and one along a locked axis: x has to carry on for 1 m in 1 s
  // while y is held.
  a.getComponent<Rigidbody>()->setVelocity({1, 1, 0});
  r.step(90);
  EXPECT_NEAR(a.transform().position().x, 1.0f, 0.02f);
  EXPECT_NEAR(a.transform().position().y, 0.0f, 0.01f);
}

TEST(Joints, PositionDrivePullsToTargetWithStrengthFromSpringDamperAndMaxForce) {
  // Each run gets its own world, so the force cap is the only difference between the two results.
  auto run = [](float maxForce) {
    Rig r;
    GameObject& a = ball(r, "A", {0, 0, 0}, false);
    a.getComponent<Rigidbody>()->setMass(1);
    auto& j = a.addComponent<ConfigurableJoint>();
    lockAll(j);
    j.xMotion = M::Free;
    // For 1 kg, 40 is critical damping (2 * sqrt(400)), so with a high cap the drive reaches 1 m
    // without overshoot.
    j.xDrive = {400, 40, maxForce};
    j.targetPosition = {1, 0, 0};
    r.step(90);
    return a.transform().position().x;
  };
  EXPECT_NEAR(run(1e9f), 1.0f, 0.02f);
  // A 1 N cap on 1 kg: at most a t^2 / 2 = 0.5 m in 1 s.
  const float capped = run(1.0f);
  // The margin over 0.5 m leaves room for stepping: updating velocity before position gives 0.5 *
  // 91 / 90 = 0.506 m after 90 steps.
  EXPECT_LT(capped, 0.52f);
  // The lower bound shows that the cap weakens the drive without switching it off.
  EXPECT_GT(capped, 0.3f);
}

TEST(Joints, VelocityDriveReachesTargetVelocity) {
  Rig r;
  GameObject& a = ball(r, "A", {0, 0, 0}, false);
  auto& j = a.addComponent<ConfigurableJoint>();
  lockAll(j);
  j.zMotion = M::Free;
  // With no spring, the force depends only on the gap between target and actual velocity, so it
  // fades as the ball nears 2 m/s.
  j.zDrive = {0, 50, 1e9f};
  j.targetVelocity = {0, 0, 2};
  r.step(90);
  EXPECT_NEAR(a.getComponent<Rigidbody>()->velocity().z, 2.0f, 0.02f);
}

TEST(Joints, SlerpDriveTurnsToTargetRotation) {
  Rig r;
  GameObject& a = ball(r, "A", {0, 0, 0}, false);
  auto& j = a.addComponent<ConfigurableJoint>();
  // Only the linear axes are locked; locked angular axes would block the turn that the slerp drive
  // has to make.
  j.xMotion = j.yMotion = j.zMotion = M::Locked;
  j.rotationDriveMode = RotationDriveMode::Slerp;
  j.slerpDrive = {50, 5, 1e9f};
  j.targetRotation = Quat::angleAxis(45, Vec3::up());
  // Damper over spring is 5 / 50 = 0.1 s, roughly the time constant of this heavily damped turn,
  // so 2 s is ample.
  r.step(180);
  EXPECT_LT(Quat::angle(a.transform().rotation(), Quat::angleAxis(45, Vec3::up())), 1.0f);
}

// Sits on the same object as the joint and records the break callback: the count exposes repeated
// calls, the force shows what was reported.
class BreakCounter final : public Component {
  ZOV_COMPONENT(BreakCounter)
 public:
  int calls = 0;
  float force = 0;
  void onJointBroke(float f) override {
    ++calls;
    force = f;
  }
};

TEST(Joints, BreaksPastBreakForceCallsBackOnceAndIsGone) {
  Rig r;
  GameObject& a = ball(r, "A", {0, 0, 0});
  auto& counter = a.addComponent<BreakCounter>();
  auto& j = a.addComponent<FixedJoint>();
  j.setBreakForce(50);
  r.step(30);
  EXPECT_EQ(counter.calls, 0);  // its weight, 9.81 N, holds
  EXPECT_NEAR(a.transform().position().y, 0.0f, 0.01f);
  auto& rb = *a.getComponent<Rigidbody>();
  // Together with the weight this loads the joint with about 110 N, more than twice its limit. The
  // force lasts one step, so that step has to break the joint, make the call and remove the
  // component.
  rb.addForce({0, -100, 0});
  r.step();
  EXPECT_EQ(counter.calls, 1);
  EXPECT_GT(counter.force, 50.0f);
  EXPECT_EQ(a.getComponent<FixedJoint>(), nullptr);
  r.step(30);
  EXPECT_EQ(counter.calls, 1);
  // A third of a second of free fall alone gives about 0.54 m, so a joint that still held anything
  // would show.
  EXPECT_LT(a.transform().position().y, -0.2f);  // falls free
}

TEST(Joints, BreakForceIsInForceUnitsWhateverTheStep) {
  // A solver works in impulses, force times step: 25 N is 0.278 N s at 1/90 s but 0.833 N s at
  // 1/30 s. A limit converted for 1/90 s alone would break at 1/30 s under the 19.6 N weight,
  // whose impulse there is 0.654 N s.
  for (float h : {1.0f / 90.0f, 1.0f / 30.0f}) {
    Rig r;
    r.world.time().setFixedDeltaTime(h);
    GameObject& a = ball(r, "A", {0, 0, 0});
    a.getComponent<Rigidbody>()->setMass(2);  // weight 19.6 N
    auto& counter = a.addComponent<BreakCounter>();
    a.addComponent<FixedJoint>().setBreakForce(25);
    // Calls frame directly because Rig::step advances by kH, which would not match the step length
    // chosen here.
    for (int i = 0; i < 20; ++i) r.world.frame(h);
    EXPECT_EQ(counter.calls, 0) << h;
    // The weight now passes 25 N while the joint already exists, so the limit has to survive the
    // mass change and then act.
    a.getComponent<Rigidbody>()->setMass(3);  // 29.4 N
    for (int i = 0; i < 5; ++i) r.world.frame(h);
    EXPECT_EQ(counter.calls, 1) << h;
  }
}

TEST(Joints, MovingConnectedAnchorMovesTheBody) {
  Rig r;
  GameObject& a = ball(r, "A", {0, 0, 0}, false);
  GameObject& base = r.world.scene().createObject("Base");
  base.transform().setPosition({0, 0, 0});
  auto& baseRb = base.addComponent<Rigidbody>();
  // A kinematic base is not moved by the joint, so A has to do all the moving when the anchor
  // shifts.
  baseRb.setIsKinematic(true);
  auto& j = a.addComponent<ConfigurableJoint>();
  lockAll(j);
  j.setConnectedBody(&baseRb);
  r.step();
  // Automatic configuration goes off before the anchor is given, so that the value set by hand is
  // the one that counts.
  j.setAutoConfigureConnectedAnchor(false);
  j.setConnectedAnchor({0.5f, 0.2f, 0});
  r.step(90);
  EXPECT_NEAR(a.transform().position().x, 0.5f, 0.01f);
  EXPECT_NEAR(a.transform().position().y, 0.2f, 0.01f);
  // The connected body and the axis motions can change too.
  GameObject& other = ball(r, "Other", {3, 0, 0}, false);
  j.setConnectedBody(other.getComponent<Rigidbody>());
  // The anchor chosen for Base means nothing relative to Other, so automatic configuration goes
  // back on with the change of body.
  j.setAutoConfigureConnectedAnchor(true);
  j.yMotion = M::Free;
  r.step();
  other.getComponent<Rigidbody>()->setVelocity({0, 0, 1});
  a.getComponent<Rigidbody>()->setVelocity({0, 1, 1});
  // Half a second at 1 m/s along the freed y axis takes A from 0.2 to about 0.7, while the locked
  // z axis keeps it level with Other.
  r.step(45);
  EXPECT_NEAR(a.transform().position().z, other.transform().position().z, 0.02f);
  EXPECT_GT(a.transform().position().y, 0.5f);
}

TEST(Joints, AddedAndDestroyedAtRunTime) {
  Rig r;
  GameObject& a = ball(r, "A", {0, 0, 0});
  // Ten steps of falling bring the ball to about 1.09 m/s, so the new joint has to stop a moving
  // body, not just hold a resting one.
  r.step(10);
  auto& j = a.addComponent<FixedJoint>();
  r.step(30);
  const float y = a.transform().position().y;
  EXPECT_NEAR(a.getComponent<Rigidbody>()->velocity().y, 0.0f, 0.05f);
  r.world.scene().destroy(&j);
  r.step(30);
  EXPECT_LT(a.transform().position().y, y - 0.2f);
}

TEST(Hinge, StopsAtLimitsAndMotorSpins) {
  Rig r;
  GameObject& arm = ball(r, "Arm", {1, 0, 0});
  auto& h = arm.addComponent<HingeJoint>();
  // The anchor is local to the arm: from (1, 0, 0) it puts the pivot at the world origin, with the
  // ball 1 m out and gravity swinging it about z.
  h.setAnchor({-1, 0, 0});
  h.setAxis({0, 0, 1});
  h.useLimits = true;
  h.limits.min = -30;
  h.limits.max = 30;
  r.step(120);
  // The sign depends on which way the hinge counts its angle; with symmetric limits either stop is
  // 30 degrees away.
  EXPECT_NEAR(std::fabs(h.angle()), 30.0f, 2.0f);
  EXPECT_NEAR(arm.transform().position().magnitude(), 1.0f, 0.01f);
  // The limits have to go first, or the motor would only press the arm against a stop.
  h.useLimits = false;
  h.useMotor = true;
  h.motor.targetVelocity = 180;
  h.motor.force = 1000;
  r.step(10);  // 1000 N m on about 1 kg m^2 reaches pi rad/s in a few steps, against gravity
  EXPECT_NEAR(h.velocity(), 180.0f, 5.0f);
  r.step(50);
  EXPECT_NEAR(h.velocity(), 180.0f, 5.0f);
  h.motor.targetVelocity = -90;
  r.step(60);
  EXPECT_NEAR(h.velocity(), -90.0f, 5.0f);
  // A weak motor: 2 N m on about 1 kg m^2 gains at most 2 rad/s^2 (115 deg/s^2) when level.
  arm.getComponent<Rigidbody>()->setUseGravity(false);
  h.motor.targetVelocity = 0;
  h.motor.force = 2;
  r.step(45);
  // (the iterative solver delivers a little less than the cap, never more).
  EXPECT_GT(h.velocity(), -80.0f);
  // The inertia about the pivot is 1 + 0.4 * 0.2^2 = 1.016 kg m^2, so 2 N m over 0.5 s changes the
  // speed by at most 0.984 rad/s, or 56.4 deg/s. The bound above shows that the motor brakes at
  // all.
  EXPECT_LT(h.velocity(), -90.0f + 56.4f + 1.0f);
}

TEST(Hinge, AsymmetricLimitsMatchTheReportedAngle) {
  // The two ranges mirror each other, so whichever sign a downward swing has, the arm rests once
  // at a 10 degree stop and once at a 60 degree one. An angle reported with the opposite sign to
  // the limits would fall outside them in one of the cases.
  for (float sign : {1.0f, -1.0f}) {
    Rig r;
    GameObject& arm = ball(r, "Arm", {1, 0, 0});
    auto& h = arm.addComponent<HingeJoint>();
    h.setAnchor({-1, 0, 0});
    h.setAxis({0, 0, 1});
    h.useLimits = true;
    h.limits.min = sign > 0 ? -10.0f : -60.0f;
    h.limits.max = sign > 0 ? 60.0f : 10.0f;
    arm.getComponent<Rigidbody>()->setDrag(5);  // settles against the limit gravity presses it on
    r.step(270);
    const float a = h.angle();
    EXPECT_GE(a, h.limits.min - 2.0f) << sign;
    EXPECT_LE(a, h.limits.max + 2.0f) << sign;
    EXPECT_TRUE(std::fabs(a - h.limits.min) < 2.0f || std::fabs(a - h.limits.max) < 2.0f) << a;
  }
}

// A joint is rebuilt whenever one of its bodies is (a grab flooring the inertia, a mass change)
// or a body is added anywhere; the rebuilt joint keeps the frames it was first built with, so a
// hinge resting on its limit still reads that angle and still stops there.
TEST(Hinge, KeepsItsZeroAngleAndLimitsWhenRebuilt) {
  using Change = void (*)(Rig&, GameObject&);
  // Lambdas without captures convert to plain function pointers, so one table can hold every kind
  // of change.
  const std::pair<const char*, Change> changes[] = {
      {"inertia", [](Rig&, GameObject& arm) { arm.getComponent<Rigidbody>()->setInertiaTensor({0.3f, 0.3f, 0.3f}); }},
      {"mass", [](Rig&, GameObject& arm) { arm.getComponent<Rigidbody>()->setMass(2); }},
      {"new body", [](Rig& r, GameObject&) { ball(r, "Other", {5, 0, 0}, false); }},
      {"settings", [](Rig&, GameObject& arm) {
         auto* h = arm.getComponent<HingeJoint>();
         h->limits.bounciness = 0.01f;
         h->apply();
       }},
  };
  for (const auto& [what, change] : changes) {
    Rig r;
    GameObject& arm = ball(r, "Arm", {1, 0, 0});
    arm.getComponent<Rigidbody>()->setDrag(5);
    auto& h = arm.addComponent<HingeJoint>();
    h.setAnchor({-1, 0, 0});
    h.setAxis({0, 0, 1});
    h.useLimits = true;
    h.limits.min = -30;
    h.limits.max = 30;
    r.step(180);
    // The reading before the change is the reference, which also catches an arm that ends up on
    // the opposite stop.
    const float resting = h.angle();
    ASSERT_NEAR(std::fabs(resting), 30.0f, 2.0f) << what;
    change(r, arm);
    r.step(180);
    EXPECT_NEAR(h.angle(), resting, 1.0f) << what;
    // Still on the same stop: the arm's drop below the pivot is that of 30 degrees.
    EXPECT_NEAR(arm.transform().position().y, -std::sin(30.0f * 0.017453292f), 0.03f) << what;
  }
}

TEST(Hinge, SpringPullsToTargetAngle) {
  Rig r;
  GameObject& arm = ball(r, "Arm", {1, 0, 0}, false);
  auto& h = arm.addComponent<HingeJoint>();
  h.setAnchor({-1, 0, 0});
  // A vertical axis and no gravity leave the spring as the only thing turning the arm.
  h.setAxis({0, 1, 0});
  h.useSpring = true;
  h.spring = {200, 20, 40};
  r.step(180);
  EXPECT_NEAR(h.angle(), 40.0f, 1.0f);
}

}  // namespace

namespace {

// Bullet's fixed constraint sags by about 16 mm on a 0.5 m lever under 20 N at 10 iterations;
// ours is solved with more iterations.
TEST(Joints, FixedJointStaysStiffOnALever) {
  Rig r;
  GameObject& a = ball(r, "Lever", {0.5f, 0, 0});
  // Chosen so that the weight is exactly 20 N, which puts 10 N m on the joint at the end of the
  // 0.5 m lever.
  a.getComponent<Rigidbody>()->setMass(20.0f / 9.81f);
  a.addComponent<FixedJoint>().setAnchor({-0.5f, 0, 0});
  r.step(90);
  EXPECT_GT(a.transform().position().y, -0.004f);
  EXPECT_LT(Quat::angle(a.transform().rotation(), Quat::identity()), 0.5f);
}

}  // namespace
