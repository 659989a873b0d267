// The piston anchor under the head, the crouch lift, the rig drift, the hands' counter-forces,
// the arm joints and the first-update set-up of solver iterations and ignored pairs.
#include "tests/player/locomotion/LocomotionFixture.h"

#include "engine/math/Quat.h"

#include <gtest/gtest.h>

using engine::Quat;
using engine::Vec3;
using engine::XRState;
using locotest::anchorJoint;
using locotest::LocoWorld;
using locotest::LogicRig;

namespace {

void expectVec(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(Anchor, FollowsTheHeadWithTheOffsetTurnedByTheDirectionFrame) {
  struct Case {
    Vec3 headLocal;
    float headYaw;
    float rightY;
    bool grounded;
    Vec3 anchor;  // expected, piston frame == rig frame here
  };
  // Offset (0, 0.2, -0.1) in the direction frame; the direction frame takes the head's yaw.
  const Case cases[] = {
      {{0, 1.7f, 0}, 0, 0, true, {0, 0.2f, -0.1f}},
      {{0.3f, 1.6f, 0.2f}, 0, 0, true, {0.3f, 0.2f, 0.1f}},
      {{0.3f, 1.6f, 0.2f}, 90, 0, true, {0.2f, 0.2f, 0.2f}},    // offset now points to -x
      {{0, 1.7f, 0}, 180, 0, true, {0, 0.2f, 0.1f}},
      {{0, 1.7f, 0}, 0, -1, true, {0, 0.7f, -0.1f}},           // full crouch: + range
      {{0, 1.7f, 0}, 0, -0.5f, true, {0, 0.45f, -0.1f}},
      {{0, 1.7f, 0}, 0, 1, true, {0, 0.2f, -0.1f}},            // pushed away: no crouch
      {{0, 1.7f, 0}, 0, -1, false, {0, 0.85f, -0.1f}},         // airborne: 1.3 times the lift
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.headLocal.x << "," << c.headLocal.z << " yaw " << c.headYaw
                                    << " rightY " << c.rightY << " grounded " << c.grounded);
    LocoWorld w;
    LogicRig rig(w, c.grounded);
    rig.pc->locomotionSphereOffset = {0, 0.2f, -0.1f};
    w.input([&](XRState& s) {
      s.head = {c.headLocal, Quat::euler(0, c.headYaw, 0)};
      s.hands[1].thumbstick = {0, c.rightY};
    });
    w.step(3);  // the direction frame updates per frame, after the physics step
    EXPECT_EQ(rig.pc->isGrounded, c.grounded);
    expectVec(rig.pc->connectedAnchor, c.anchor);
    expectVec(rig.joint->connectedAnchor(), c.anchor);
  }
}

TEST(Anchor, OffsetIsTurnedIntoThePistonsFrame) {
  LocoWorld w;
  LogicRig rig(w);
  rig.pc->locomotionSphereOffset = {0, 0.2f, 0.1f};
  rig.piston->transform().setLocalRotation(Quat::euler(0, 90, 0));  // piston turned against the rig
  w.step(3);
  // World offset (0, 0.2, 0.1) seen from a piston turned +90 about y: (-0.1, 0.2, 0); y stays the
  // designer's value.
  expectVec(rig.pc->connectedAnchor, {-0.1f, 0.2f, 0});
}

TEST(Anchor, RigDriftsByOffsetAccOfTheAnchorMovement) {
  LocoWorld w;
  LogicRig rig(w);
  rig.pc->locomotionSphereOffset = {0, 0.2f, 0};
  w.input([](XRState& s) { s.head = {{0, 1.7f, 0}, Quat::identity()}; });
  w.step();
  // First step: lastCamPos was (0, 0, 0), the anchor is (0, 0.2, 0): the rig rose 0.02 m.
  expectVec(rig.root->transform().position(), {0, 0.02f, 0});
  expectVec(rig.pc->lastCamPos, {0, 0.2f, 0});

  // The head steps 0.5 m to the right in tracking space: the rig follows by 10 % of it.
  rig.root->transform().setRotation(Quat::euler(0, 90, 0));  // turned: right becomes -z
  w.input([](XRState& s) { s.head = {{0.5f, 1.7f, 0}, Quat::identity()}; });
  w.step();
  expectVec(rig.root->transform().position(), {0, 0.02f, -0.05f});
  w.step();
  expectVec(rig.root->transform().position(), {0, 0.02f, -0.05f});  // no movement, no drift
}

TEST(Anchor, AirborneDriftRunsTheOtherWay) {
  LocoWorld w;
  LogicRig rig(w, /*withFloor=*/false);
  rig.pc->locomotionSphereOffset = {0, 0.2f, 0};
  w.input([](XRState& s) { s.head = {{0, 1.7f, 0}, Quat::identity()}; });
  w.step();
  // First step: the anchor rose from y 0 to 0.2 + 1.3 * 0 and the rig moved the other way.
  expectVec(rig.root->transform().position(), {0, -0.02f, 0});
  w.input([](XRState& s) { s.head = {{0, 1.7f, 0.4f}, Quat::identity()}; });
  w.step();
  EXPECT_FALSE(rig.pc->isGrounded);
  expectVec(rig.root->transform().position(), {0, -0.02f, -0.04f});
}

TEST(Anchor, HandTrackerForcesPushTheRigTheOtherWay) {
  LocoWorld w;
  LogicRig rig(w, /*withFloor=*/false, /*kinematicRoot=*/false);
  rig.body->setMass(70);
  rig.pc->offsetAcc = 0;
  // Trackers with no target keep the Force they have: the controller reads it each step.
  for (const char* tag : {"LeftHandPhysical", "RightHandPhysical"}) {
    engine::GameObject& g = w.scene().createObject(tag);
    g.setTag(tag);
    g.transform().setPosition({0, 30, 0});
    engine::Rigidbody& b = g.addComponent<engine::Rigidbody>();
    b.setIsKinematic(true);
    PositionTracker& t = g.addComponent<PositionTracker>();
    t.Force = tag[0] == 'L' ? Vec3{70, 0, 0} : Vec3{0, 0, -140};
  }
  w.step();
  // One step of -(F_L + F_R) on 70 kg: dv = F h / m.
  const float h = LocoWorld::kStep;
  expectVec(rig.body->velocity(), {-70 * h / 70, 0, 140 * h / 70}, 1e-4f);
}

TEST(Anchor, ArmJointsFollowTheAvatarsArmsOnlyWithTheLeftJointSet) {
  struct Case {
    bool left, right;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "cJointL " << c.left << " cJointR " << c.right);
    LocoWorld w;
    LogicRig rig(w);
    rig.root->transform().setPositionAndRotation({2, 0, 1}, Quat::euler(0, 90, 0));
    engine::GameObject& armL = w.scene().createObject("ArmL");
    armL.transform().setPosition({2, 1.4f, 0.5f});
    engine::GameObject& armR = w.scene().createObject("ArmR");
    armR.transform().setPosition({2, 1.4f, 1.5f});
    engine::GameObject& jl = w.scene().createObject("JointL");
    jl.addComponent<engine::Rigidbody>().setIsKinematic(true);
    engine::ConfigurableJoint& fl = anchorJoint(jl);
    engine::GameObject& jr = w.scene().createObject("JointR");
    jr.addComponent<engine::Rigidbody>().setIsKinematic(true);
    engine::ConfigurableJoint& fr = anchorJoint(jr);
    rig.pc->animatedLeftArm = &armL.transform();
    rig.pc->animatedRightArm = &armR.transform();
    if (c.left) rig.pc->cJointL = &fl;
    if (c.right) rig.pc->cJointR = &fr;
    rig.pc->offsetAcc = 0;
    w.step();
    // Rig-local: the root is turned +90 about y, so world -z offsets are local +x.
    if (c.left) {
      expectVec(fl.connectedAnchor(), {0.5f, 1.4f, 0});
    } else {
      expectVec(fl.connectedAnchor(), {-99, -99, -99});
    }
    if (c.left && c.right) {
      expectVec(fr.connectedAnchor(), {-0.5f, 1.4f, 0});
    } else {
      expectVec(fr.connectedAnchor(), {-99, -99, -99});  // cJointR moves only together with cJointL
    }
  }
}

TEST(Anchor, FirstUpdateRaisesSolverIterationsAndIgnoresPairs) {
  LocoWorld w;
  LogicRig rig(w);
  engine::GameObject& a = w.scene().createObject("A");
  engine::Collider& ca = a.addComponent<engine::SphereCollider>();
  engine::GameObject& b = w.scene().createObject("B");
  engine::Collider& cb = b.addComponent<engine::BoxCollider>();
  engine::Collider& cs = *rig.spinner->getComponent<engine::Collider>();
  rig.pc->highSolver = {rig.ball, rig.body};
  rig.pc->noInterCollision = {&ca, &cb, &cs, &ca};
  w.step();
  EXPECT_EQ(rig.ball->solverVelocityIterations(), 24);
  EXPECT_EQ(rig.ball->solverIterations(), 4);
  EXPECT_EQ(rig.body->solverVelocityIterations(), 24);
  EXPECT_TRUE(w.physics->getIgnoreCollision(ca, cb));
  EXPECT_TRUE(w.physics->getIgnoreCollision(cb, cs));
  EXPECT_TRUE(w.physics->getIgnoreCollision(ca, cs));
  EXPECT_FALSE(w.physics->getIgnoreCollision(ca, ca));
  EXPECT_EQ(rig.pc->locomotionCJoint.get(), rig.joint) << "the joint on the piston is found";
  EXPECT_EQ(rig.pc->rig.get(), &rig.root->transform());
  EXPECT_EQ(rig.pc->cam.get(), &rig.head->transform());
}
