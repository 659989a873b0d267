// Rigid-body semantics: force modes, points of application, centre of mass and inertia,
// kinematic toggling, freeze constraints, teleports, fast spins, determinism.
#include "PhysicsTestScene.h"

#include "engine/physics/BulletReferenceScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

using namespace engine;
using physics_test::kH;
using physics_test::Rig;

namespace {

struct ForceCase {
  ForceMode mode;
  float mass;
  float expectedDv;  // for an input of 10 along x
};

class ForceModes : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceModes, VelocityChangeAfterOneStep) {
  const ForceCase c = GetParam();
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<SphereCollider>();
  rb.setMass(c.mass);
  rb.setUseGravity(false);
  rb.setDrag(0);
  r.step();
  rb.addForce({10, 0, 0}, c.mode);
  r.step();
  EXPECT_NEAR(rb.velocity().x, c.expectedDv, 1e-4f * std::max(1.0f, c.expectedDv));
  // Accumulated forces are cleared after their step.
  r.step();
  EXPECT_NEAR(rb.velocity().x, c.expectedDv, 1e-4f * std::max(1.0f, c.expectedDv));
}

INSTANTIATE_TEST_SUITE_P(Table, ForceModes,
                         ::testing::Values(ForceCase{ForceMode::Force, 1, 10 * kH}, ForceCase{ForceMode::Force, 4, 2.5f * kH},
                                           ForceCase{ForceMode::Acceleration, 1, 10 * kH},
                                           ForceCase{ForceMode::Acceleration, 4, 10 * kH},
                                           ForceCase{ForceMode::Impulse, 1, 10}, ForceCase{ForceMode::Impulse, 4, 2.5f},
                                           ForceCase{ForceMode::VelocityChange, 1, 10},
                                           ForceCase{ForceMode::VelocityChange, 4, 10}));

// Pushes in several modes within one step add up; a mode used in one step leaves nothing
// behind for the next, also when the next step uses other modes or none.
TEST(Rigidbody, PushModesSumWithinAStepAndLeaveNothingBehind) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<SphereCollider>();
  rb.setMass(2);
  rb.setUseGravity(false);
  rb.setDrag(0);
  rb.setAngularDrag(0);
  rb.setInertiaTensor({1, 1, 1});  // isotropic: the world inverse inertia is the identity
  rb.setInertiaTensorRotation(Quat::identity());
  r.step();
  struct Push {
    bool torque;
    ForceMode mode;
    Vec3 v;
  };
  struct Step {
    std::vector<Push> pushes;
    Vec3 dv, dw;  // expected change of velocity and angular velocity over the step
  };
  const Step steps[] = {
      {{{false, ForceMode::Force, {10, 0, 0}}, {false, ForceMode::Impulse, {0, 4, 0}}, {true, ForceMode::Force, {0, 0, 3}}},
       {5 * kH, 2, 0},
       {0, 0, 3 * kH}},
      {{{false, ForceMode::Acceleration, {1, 0, 0}},
        {false, ForceMode::VelocityChange, {0, 0, 1}},
        {true, ForceMode::VelocityChange, {1, 0, 0}},
        {true, ForceMode::Acceleration, {0, 6, 0}}},
       {kH, 0, 1},
       {1, 6 * kH, 0}},
      {{}, {0, 0, 0}, {0, 0, 0}},
      {{{false, ForceMode::Force, {10, 0, 0}}, {false, ForceMode::Force, {0, 10, 0}}, {true, ForceMode::Impulse, {0, 2, 0}}},
       {5 * kH, 5 * kH, 0},
       {0, 2, 0}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Vec3 v0 = rb.velocity(), w0 = rb.angularVelocity();
    for (const Push& p : steps[i].pushes) {
      if (p.torque) rb.addTorque(p.v, p.mode);
      else rb.addForce(p.v, p.mode);
    }
    r.step();
    const Vec3 dv = rb.velocity() - v0, dw = rb.angularVelocity() - w0;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(dv[k], steps[i].dv[k], 1e-4f) << "step " << i << " dv axis " << k;
      EXPECT_NEAR(dw[k], steps[i].dw[k], 1e-4f) << "step " << i << " dw axis " << k;
    }
  }
}

TEST(Rigidbody, ForceScalesWithStepLength) {
  Rig r;
  r.world.time().setFixedDeltaTime(1.0f / 45.0f);
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<SphereCollider>();
  rb.setUseGravity(false);
  r.world.frame(1.0f / 45.0f);
  rb.addForce({9, 0, 0});
  r.world.frame(1.0f / 45.0f);
  EXPECT_NEAR(rb.velocity().x, 9.0f / 45.0f, 1e-5f);
}

TEST(Rigidbody, TorqueModesUseInertiaExceptAccelerationAndVelocityChange) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<BoxCollider>().setSize({1, 1, 1});
  rb.setMass(6);  // unit cube: I = m/6 = 1 about every axis
  rb.setUseGravity(false);
  rb.setAngularDrag(0);
  r.step();
  EXPECT_NEAR(rb.inertiaTensor().y, 1.0f, 1e-5f);
  rb.addTorque({0, 2, 0}, ForceMode::Impulse);
  r.step();
  EXPECT_NEAR(rb.angularVelocity().y, 2.0f, 1e-4f);
  rb.addTorque({0, 1, 0}, ForceMode::VelocityChange);
  r.step();
  EXPECT_NEAR(rb.angularVelocity().y, 3.0f, 1e-4f);
  rb.addTorque({0, 90, 0}, ForceMode::Acceleration);
  r.step();
  EXPECT_NEAR(rb.angularVelocity().y, 4.0f, 1e-4f);
}

TEST(Rigidbody, ForceAtOffCentrePointSpins) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<BoxCollider>();
  rb.setUseGravity(false);
  rb.setAngularDrag(0);
  r.step();
  // A push along +z at +x of the centre turns the body about -y... in either handedness the
  // torque is r x F; check it against the cross product directly.
  const Vec3 p{0.5f, 0, 0}, f{0, 0, 1};
  rb.addForceAtPosition(f, p, ForceMode::Impulse);
  r.step();
  const Vec3 expectedL = cross(p, f);
  const Vec3 w = rb.angularVelocity();
  EXPECT_NEAR(w.y * rb.inertiaTensor().y, expectedL.y, 1e-4f);
  EXPECT_NEAR(rb.velocity().z, 1.0f, 1e-5f);
  // At the centre of mass the same impulse does not spin.
  rb.setAngularVelocity({});
  rb.addForceAtPosition(f, rb.worldCenterOfMass(), ForceMode::Impulse);
  r.step();
  EXPECT_NEAR(rb.angularVelocity().magnitude(), 0.0f, 1e-6f);
}

TEST(Rigidbody, MovedCentreOfMassChangesTurningResponseAndResets) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<BoxCollider>();
  rb.setUseGravity(false);
  r.step();
  EXPECT_NEAR(rb.centerOfMass().magnitude(), 0.0f, 1e-6f);
  rb.setCenterOfMass({0.5f, 0, 0});
  EXPECT_NEAR(rb.worldCenterOfMass().x, 0.5f, 1e-6f);
  // A push through the geometric centre now acts off the centre of mass.
  rb.addForceAtPosition({0, 0, 1}, {0, 0, 0}, ForceMode::Impulse);
  r.step();
  // r x F = (-0.5, 0, 0) x (0, 0, 1) = (0, 0.5, 0) about the moved centre.
  EXPECT_NEAR(rb.angularVelocity().y * rb.inertiaTensor().y, 0.5f, 0.01f);
  rb.resetCenterOfMass();
  rb.setAngularVelocity({});
  rb.setVelocity({});
  r.step();
  EXPECT_NEAR(rb.centerOfMass().x, 0.0f, 1e-5f);
  rb.addForceAtPosition({0, 0, 1}, rb.position(), ForceMode::Impulse);
  r.step();
  EXPECT_NEAR(rb.angularVelocity().magnitude(), 0.0f, 1e-5f);
}

TEST(Rigidbody, CompoundCentreOfMassAndInertiaFromChildren) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Dumbbell");
  auto& rb = g.addComponent<Rigidbody>();
  rb.setMass(2);
  for (float x : {-1.0f, 1.0f}) {
    GameObject& c = r.world.scene().createObject("Ball", &g.transform());
    c.transform().setLocalPosition({x, 0, 0});
    c.addComponent<SphereCollider>().setRadius(0.25f);
  }
  r.step();
  EXPECT_NEAR(rb.centerOfMass().magnitude(), 0.0f, 1e-5f);
  // Parallel axis: 2 * (0.4 * 1 * r^2 + 1 * 1^2) about y and z, 2 * 0.4 * r^2 about x.
  const Vec3 i = rb.inertiaTensor();
  const float sphere = 0.4f * 0.0625f;
  Vec3 sorted{i.x, i.y, i.z};
  EXPECT_NEAR(std::min({sorted.x, sorted.y, sorted.z}), 2 * sphere, 1e-4f);
  EXPECT_NEAR(std::max({sorted.x, sorted.y, sorted.z}), 2 * (sphere + 1), 1e-3f);
}

TEST(Rigidbody, InertiaSetAndReset) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<BoxCollider>();
  rb.setUseGravity(false);
  r.step();
  rb.setAngularDrag(0);
  const Vec3 automatic = rb.inertiaTensor();
  EXPECT_NEAR(automatic.x, 1.0f / 6.0f, 1e-5f);
  rb.setInertiaTensor({10, 10, 10});
  rb.addTorque({0, 1, 0}, ForceMode::Impulse);
  r.step();
  EXPECT_NEAR(rb.angularVelocity().y, 0.1f, 1e-5f);
  rb.resetInertiaTensor();
  rb.setAngularVelocity({});
  r.step();
  EXPECT_NEAR(rb.inertiaTensor().x, automatic.x, 1e-6f);
  rb.addTorque({0, 1, 0}, ForceMode::Impulse);
  r.step();
  EXPECT_NEAR(rb.angularVelocity().y, 6.0f, 1e-3f);
}

TEST(Rigidbody, KinematicToggleKeepsPoseAndStopsForces) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  g.transform().setPosition({0, 5, 0});
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<BoxCollider>();
  r.step(10);
  const Vec3 before = g.transform().position();
  EXPECT_LT(before.y, 5.0f);
  rb.setIsKinematic(true);
  rb.addForce({0, 100, 0}, ForceMode::VelocityChange);
  r.step(10);
  EXPECT_NEAR(g.transform().position().y, before.y, 1e-5f);
  EXPECT_NEAR(rb.velocity().magnitude(), 0.0f, 1e-6f);
  rb.setIsKinematic(false);
  r.step();
  EXPECT_LT(g.transform().position().y, before.y);  // falls again
  EXPECT_GT(g.transform().position().y, before.y - 0.01f);
}

// Pushes queued before a body turns kinematic (in the same frame) or while it is kinematic are
// dropped: none of them moves it once it is dynamic again, whatever the mode.
TEST(Rigidbody, PushesQueuedBeforeOrWhileKinematicAreDropped) {
  for (const bool beforeToggle : {true, false}) {
    for (const ForceMode mode : {ForceMode::Force, ForceMode::Acceleration, ForceMode::Impulse, ForceMode::VelocityChange}) {
      Rig r;
      GameObject& g = r.world.scene().createObject("Body");
      g.transform().setPosition({0, 5, 0});
      auto& rb = g.addComponent<Rigidbody>();
      g.addComponent<BoxCollider>();
      rb.setUseGravity(false);
      r.step();
      auto push = [&] {
        rb.addForce({0, 100, 0}, mode);
        rb.addTorque({0, 100, 0}, mode);
      };
      if (beforeToggle) push();
      rb.setIsKinematic(true);
      if (!beforeToggle) push();
      r.step(3);
      rb.setIsKinematic(false);
      r.step();
      EXPECT_NEAR(rb.velocity().magnitude(), 0.0f, 1e-6f) << beforeToggle << " " << static_cast<int>(mode);
      EXPECT_NEAR(rb.angularVelocity().magnitude(), 0.0f, 1e-6f) << beforeToggle << " " << static_cast<int>(mode);
      EXPECT_NEAR(g.transform().position().y, 5.0f, 1e-5f) << beforeToggle << " " << static_cast<int>(mode);
    }
  }
}

TEST(Rigidbody, KinematicMovePushesDynamicBody) {
  Rig r;
  GameObject& pusher = r.world.scene().createObject("Pusher");
  auto& k = pusher.addComponent<Rigidbody>();
  k.setIsKinematic(true);
  pusher.addComponent<BoxCollider>();
  GameObject& ball = r.box("Ball", {1.2f, 0, 0});
  ball.getComponent<Rigidbody>()->setUseGravity(false);
  r.step();
  for (int i = 1; i <= 30; ++i) {
    k.movePosition({0.05f * i, 0, 0});
    r.step();
  }
  EXPECT_NEAR(pusher.transform().position().x, 1.5f, 1e-4f);
  EXPECT_GT(ball.transform().position().x, 1.9f);
}

TEST(Rigidbody, FreezeConstraints) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<BoxCollider>();
  rb.setConstraints(FreezePositionY | FreezeRotationX | FreezeRotationZ);
  rb.setVelocity({1, 3, 0});
  rb.setAngularVelocity({2, 2, 2});
  r.step(20);
  EXPECT_NEAR(g.transform().position().y, 0.0f, 1e-6f);
  EXPECT_GT(g.transform().position().x, 0.1f);
  const Vec3 w = rb.angularVelocity();
  EXPECT_EQ(w.x, 0.0f);
  EXPECT_EQ(w.z, 0.0f);
  EXPECT_GT(w.y, 1.0f);
  rb.addTorque({5, 0, 5}, ForceMode::VelocityChange);
  r.step();
  EXPECT_EQ(rb.angularVelocity().x, 0.0f);
}

TEST(Rigidbody, TransformWriteTeleportsAndKeepsVelocity) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<SphereCollider>();
  rb.setUseGravity(false);
  rb.setVelocity({1, 0, 0});
  r.step();
  g.transform().setPosition({10, 0, 0});
  r.step();
  EXPECT_NEAR(g.transform().position().x, 10 + kH, 1e-4f);
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-6f);
}

TEST(Rigidbody, ParentWriteTeleportsChildBodiesButPhysicsParentDoesNotDragDynamicChild) {
  Rig r;
  GameObject& parent = r.world.scene().createObject("Parent");
  auto& prb = parent.addComponent<Rigidbody>();
  parent.addComponent<SphereCollider>().setRadius(0.1f);
  prb.setUseGravity(false);
  GameObject& child = r.world.scene().createObject("Child", &parent.transform());
  child.transform().setLocalPosition({0, 0, 3});
  auto& crb = child.addComponent<Rigidbody>();
  child.addComponent<SphereCollider>().setRadius(0.1f);
  crb.setUseGravity(false);
  GameObject& kin = r.world.scene().createObject("Kinematic", &parent.transform());
  kin.transform().setLocalPosition({0, 0, -3});
  kin.addComponent<Rigidbody>().setIsKinematic(true);
  kin.addComponent<SphereCollider>().setRadius(0.1f);
  r.step();
  // The parent moves by physics: the dynamic child stays put in the world, the kinematic one follows.
  prb.setVelocity({9, 0, 0});
  r.step(9);
  EXPECT_NEAR(child.transform().position().x, 0.0f, 1e-4f);
  EXPECT_NEAR(parent.transform().position().x, 0.9f, 1e-3f);
  r.step();
  EXPECT_NEAR(kin.transform().position().x, parent.transform().position().x, 0.11f);
  // A user write of the parent teleports the whole subtree.
  parent.transform().setPosition({0, 20, 0});
  r.step();
  EXPECT_NEAR(child.transform().position().y, 20.0f, 1e-4f);
  EXPECT_NEAR(kin.transform().position().y, 20.0f, 1e-4f);
}

TEST(Rigidbody, FastSpinIsNotCappedBeyondMaxAngularVelocity) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Ball");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<SphereCollider>();
  rb.setUseGravity(false);
  rb.setAngularDrag(0);
  rb.setMaxAngularVelocity(500);
  rb.setAngularVelocity({0, 150, 0});
  r.step();
  EXPECT_NEAR(rb.angularVelocity().y, 150.0f, 1e-3f);
  // The pose turned by w h (1.667 rad), not Bullet's per-step clamp of pi/4.
  float angle;
  Vec3 axis;
  g.transform().rotation().toAngleAxis(angle, axis);
  EXPECT_NEAR(angle * 3.14159265f / 180.0f, 150.0f * kH, 1e-3f);
  rb.setMaxAngularVelocity(7);
  r.step();
  EXPECT_NEAR(rb.angularVelocity().y, 7.0f, 1e-3f);
}

TEST(Rigidbody, DragFollowsStepLength) {
  for (float h : {1.0f / 90.0f, 1.0f / 30.0f}) {
    Rig r;
    r.world.time().setFixedDeltaTime(h);
    GameObject& g = r.world.scene().createObject("Body");
    auto& rb = g.addComponent<Rigidbody>();
    g.addComponent<SphereCollider>();
    rb.setUseGravity(false);
    rb.setDrag(2);
    rb.setVelocity({1, 0, 0});
    r.world.frame(h);
    EXPECT_NEAR(rb.velocity().x, 1.0f / (1.0f + 2 * h), 1e-5f) << h;
  }
}

TEST(Rigidbody, GravityFlagAndWorldGravityAtRunTime) {
  Rig r;
  GameObject& g = r.world.scene().createObject("Body");
  auto& rb = g.addComponent<Rigidbody>();
  g.addComponent<SphereCollider>();
  r.step();
  EXPECT_NEAR(rb.velocity().y, -9.81f * kH, 1e-5f);
  rb.setUseGravity(false);
  r.step();
  EXPECT_NEAR(rb.velocity().y, -9.81f * kH, 1e-5f);
  rb.setUseGravity(true);
  r.phys.setGravity({0, 0, 0});
  r.step();
  EXPECT_NEAR(rb.velocity().y, -9.81f * kH, 1e-5f);
}

TEST(Rigidbody, SleepAndWake) {
  Rig r;
  r.floor();
  GameObject& g = r.box("Box", {0, 0.5f, 0});
  auto& rb = *g.getComponent<Rigidbody>();
  r.step(400);
  EXPECT_TRUE(rb.isSleeping());
  rb.addForce({0, 5, 0}, ForceMode::VelocityChange);
  r.step();
  EXPECT_FALSE(rb.isSleeping());
  EXPECT_GT(g.transform().position().y, 0.5f);
}

TEST(Rigidbody, ExplosionPushesAwayWithLinearFalloff) {
  Rig r;
  GameObject& a = r.world.scene().createObject("Near");
  a.transform().setPosition({1, 0, 0});
  auto& ra = a.addComponent<Rigidbody>();
  a.addComponent<SphereCollider>().setRadius(0.1f);
  GameObject& b = r.world.scene().createObject("Far");
  b.transform().setPosition({0, 0, 3});
  auto& rbf = b.addComponent<Rigidbody>();
  b.addComponent<SphereCollider>().setRadius(0.1f);
  ra.setUseGravity(false);
  rbf.setUseGravity(false);
  r.step();
  ra.addExplosionForce(10, {0, 0, 0}, 2, 0, ForceMode::Impulse);
  rbf.addExplosionForce(10, {0, 0, 0}, 2, 0, ForceMode::Impulse);
  r.step();
  EXPECT_NEAR(ra.velocity().x, 5.0f, 1e-4f);  // half strength at half the radius
  EXPECT_NEAR(rbf.velocity().magnitude(), 0.0f, 1e-6f);
}

TEST(Rigidbody, RunsAreBitIdentical) {
  auto run = [] {
    Rig r;
    r.floor();
    for (int i = 0; i < 20; ++i)
      r.box("B", {0.3f * static_cast<float>(i % 3), 0.5f + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)});
    r.step(200);
    std::vector<float> out;
    for (GameObject* g : r.world.scene().roots()) {
      const Vec3 p = g->transform().position();
      const Quat q = g->transform().rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
  };
  const auto a = run(), b = run();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
}

TEST(Rigidbody, RemovingOnlyTheBodyLeavesAStaticCollider) {
  Rig r;
  GameObject& g = r.box("Box", {0, 3, 0});
  r.step(5);
  const float y = g.transform().position().y;
  r.world.scene().destroy(g.getComponent<Rigidbody>());
  r.step();  // the body is removed at the end of this frame
  const float y1 = g.transform().position().y;
  EXPECT_LT(y1, y);
  r.step(5);
  EXPECT_EQ(g.transform().position().y, y1);
  EXPECT_EQ(g.getComponent<BoxCollider>()->attachedRigidbody(), nullptr);
  EXPECT_EQ(r.phys.bodyCount(), 0u);
  EXPECT_EQ(r.phys.colliderCount(), 1u);
}

}  // namespace

namespace {

// The layer adds no physics of its own: scenes built through it match Bullet alone with the
// same settings, bit for bit. A single column, and two layers of a grid where many pairs start
// touching in the same step (the order contacts are found in changes the solve, so a stray
// broadphase update anywhere in the layer shows up here).
TEST(Rigidbody, MatchesBulletAloneBitForBit) {
  struct Layout {
    const char* name;
    int boxes;
    int steps;
    Vec3 (*position)(int);
    Quat (*rotation)(int);
  };
  const Layout layouts[] = {
      {"column", 12, 150,
       [](int i) {
         return Vec3{0.3f * static_cast<float>(i % 3), 0.5f + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)};
       },
       [](int i) { return Quat::euler(0, 10.0f * static_cast<float>(i), 0); }},
      {"grid", 200, 60,
       [](int i) {
         const int x = i % 10, z = (i / 10) % 10, y = i / 100;
         return Vec3{x * 1.5f - 7 + 0.2f * static_cast<float>(y % 2), 0.8f + y * 1.5f, z * 1.5f - 7};
       },
       [](int i) { return Quat::euler(0, static_cast<float>((i * 37) % 90), static_cast<float>((i * 11) % 7)); }},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    Rig r;
    BulletReferenceScene ref;
    // The reference multiplies sqrt(0.6) by sqrt(0.6); ask our layer for the same arithmetic.
    PhysicMaterial m;
    m.dynamicFriction = std::sqrt(0.6f);
    m.frictionCombine = PhysicMaterialCombine::Multiply;
    r.box("Floor", {0, -0.5f, 0}, {40, 1, 40}, false).getComponent<Collider>()->setMaterial(m);
    ref.addBox({0, -0.5f, 0}, Quat::identity(), {40, 1, 40}, 0);
    std::vector<GameObject*> boxes;
    for (int i = 0; i < l.boxes; ++i) {
      const Vec3 p = l.position(i);
      const Quat q = l.rotation(i);
      GameObject& g = r.world.scene().createObject("Box");
      g.transform().setPositionAndRotation(p, q);
      g.addComponent<BoxCollider>().setMaterial(m);
      g.addComponent<Rigidbody>().setMaxAngularVelocity(1e6f);
      boxes.push_back(&g);
      // The transform stores the rotation normalized; a root's world pose is that rotation.
      ref.addBox(p, q.normalized(), {1, 1, 1}, 1);
    }
    for (int s = 0; s < l.steps; ++s) {
      r.step();
      ref.step(kH);
    }
    int differing = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Vec3 a = boxes[i]->transform().position(), b = ref.position(static_cast<int>(i) + 1);
      if (a.x != b.x || a.y != b.y || a.z != b.z) ++differing;
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace

// A box spawned half buried in the floor comes out no faster than its maximum depenetration
// velocity, and still comes out; without a cap the solver throws it out much faster.
TEST(Rigidbody, MaxDepenetrationVelocityCapsThePushOut) {
  struct Case {
    float cap;          // m/s; 1e32 = the default, no cap
    float maxRiseSpeed; // fastest upward speed allowed over the first steps (m/s)
    float minRiseSpeed; // the push must reach at least this (m/s)
  };
  const Case cases[] = {{1e32f, 1e9f, 2.0f}, {0.5f, 0.6f, 0.2f}};
  for (const Case& c : cases) {
    physics_test::Rig r;
    r.floor();
    engine::GameObject& b = r.box("Buried", {0, 0.3f, 0});  // 0.2 m into the floor
    b.getComponent<engine::Rigidbody>()->setMaxDepenetrationVelocity(c.cap);
    // The push shows as the rise per step: split impulses move the body without adding the
    // push to its velocity.
    float fastest = 0, y = b.transform().position().y;
    for (int i = 0; i < 30; ++i) {
      r.step();
      const float now = b.transform().position().y;
      fastest = std::max(fastest, (now - y) / physics_test::kH);
      y = now;
    }
    EXPECT_LE(fastest, c.maxRiseSpeed) << "cap " << c.cap;
    EXPECT_GE(fastest, c.minRiseSpeed) << "cap " << c.cap;
    EXPECT_GT(b.transform().position().y, 0.35f) << "cap " << c.cap << ": it still comes out";
  }
}
