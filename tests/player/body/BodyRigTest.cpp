// The body rig: the head target's neck model and the avatar root under it, the body's turn in
// unscaled time, and the hand goals (tracked, fixed on a held object, blended over a posed
// grip, and back after release while following the released object).
#include "tests/player/body/BodyFixture.h"

#include "engine/runtime/Log.h"
#include "player/AnimatedHand.h"
#include "player/IKHand.h"
#include "player/VRRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace bodytest;
using engine::IKGoal;
using engine::Transform;

namespace {

// A rig on the avatar with the template's offsets: head 5 cm down and 8 cm back from the
// headset, hands 7 cm behind the controllers.
struct RigWorld : AvatarWorld {
  VRRig* rig = nullptr;
  GoalProbe* probe = nullptr;
  Transform* head = nullptr;
  Transform* direction = nullptr;
  std::array<Transform*, 2> controllers{};

  explicit RigWorld(Transform* parent = nullptr) : AvatarWorld(parent) {
    rig = &avatar->addComponent<VRRig>();
    probe = &avatar->addComponent<GoalProbe>();
    head = &object("Head", {0, 1.7f, 0});
    direction = &object("Direction", {0, 1.7f, 0});
    rig->Head.vrTarget = head;
    rig->Head.attach = &object("HeadOffset", {0, -0.05f, -0.08f});
    rig->Head.rigTarget = &object("HeadTarget");
    rig->direction = direction;
    for (size_t s = 0; s < 2; ++s) {
      const float x = s == 0 ? -1.0f : 1.0f;
      controllers[s] = &object("Controller", {0.25f * x, 1.1f, 0.3f});
      VRMap& m = rig->hands[s].hand;
      m.vrTarget = controllers[s];
      m.attach = &object("HandOffset", {0, 0, -0.07f}, Quat::euler(0, -90 * x, 0));
      m.rigTarget = &object("HandTarget");
      m.hint = &object("ElbowHint", {0.45f * x, 1.0f, -0.3f});
    }
  }
};

}  // namespace

TEST(BodyRig, HeadTargetFollowsTheNeckModelAndCarriesTheRootBodyOffsetBelow) {
  // Expected head target relative to the headset, from the neck model worked by hand: facing
  // n (flattened forward, or up when looking steeply down), shift along n, lift up.
  struct Case {
    float pitch, yaw, parentScale;
    float back, up;  // m, along -n and +y
  };
  const float down45 = 0.70710678f;
  const Case cases[] = {
      {0, 0, 1, 0.08f, -0.05f},
      {0, 120, 1, 0.08f, -0.05f},
      {45, 30, 1, 0.08f + 0.15f * down45, -0.05f + 0.2f * down45},
      {90, 30, 1, 0.08f + 0.15f, -0.05f + 0.2f},  // straight down: facing from the up vector
      {90, -60, 2, 0.08f + 0.3f, -0.05f + 0.4f},  // rig scale from the avatar's parent
      {-45, 0, 1, 0.08f - 0.15f * down45, -0.05f},  // looking up pushes it forward
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw << " scale " << c.parentScale);
    RigWorld rw;
    RigWorld* w = &rw;
    // The avatar's parent carries the rig scale (its y scale, read at the rig's first update).
    Transform& parent = w->object("Rig");
    parent.setLocalScale({1, c.parentScale, 1});
    w->avatar->transform().setParent(&parent, false);
    const Quat q = Quat::euler(c.pitch, c.yaw, 0);
    w->head->setPositionAndRotation({0.3f, 1.6f, -0.2f}, q);
    w->frame();
    const Vec3 n = Quat::euler(0, c.yaw, 0) * Vec3::forward();
    const Vec3 expected = Vec3{0.3f, 1.6f, -0.2f} - n * c.back + Vec3{0, c.up, 0};
    const Transform& target = *w->rig->Head.rigTarget;
    EXPECT_TRUE(near(target.position(), expected)) << target.position().x << " " << target.position().y << " "
                                                   << target.position().z;
    EXPECT_TRUE(sameRotation(target.rotation(), q)) << "the head offset has no rotation";
    EXPECT_FLOAT_EQ(w->rig->scale, c.parentScale);
    const Vec3 root = w->avatar->transform().position();
    EXPECT_TRUE(near(root, expected - Vec3{0, 1.65f * c.parentScale, 0})) << "the root hangs bodyOffset x scale below";
  }
}

TEST(BodyRig, BodyTurnsTowardsTheFacingAtTenPerUnscaledSecond) {
  for (float timeScale : {1.0f, 0.1f}) {
    SCOPED_TRACE(timeScale);
    RigWorld w;
    w.world.time().setTimeScale(timeScale);
    w.direction->setRotation(Quat::euler(0, 90, 0));
    w.frame();
    // One frame of 1/90 real seconds turns 10/90 of the way, whatever the time scale.
    const float expected = 90.0f * 10.0f * kStep;
    EXPECT_NEAR(Quat::angle(Quat::identity(), w.rig->bodyOrientaion), expected, 0.05f);
    EXPECT_TRUE(sameRotation(w.avatar->transform().rotation(), w.rig->bodyOrientaion));
    w.frame(90);
    EXPECT_LT(Quat::angle(w.rig->bodyOrientaion, Quat::euler(0, 90, 0)), 0.01f) << "converged after a real second";
  }
}

TEST(BodyRig, HandGoalsAndElbowHintsReachTheAnimatorAndTheArmsFollow) {
  RigWorld w;
  w.controllers[0]->setPositionAndRotation({-0.3f, 1.2f, 0.35f}, Quat::euler(0, 20, 0));
  w.controllers[1]->setPositionAndRotation({0.25f, 1.15f, 0.4f}, Quat::euler(-30, 0, 10));
  w.frame(2);
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const IKGoal g = s == 0 ? IKGoal::LeftHand : IKGoal::RightHand;
    const Transform& c = *w.controllers[s];
    const Transform& offset = *w.rig->hands[s].hand.attach;
    const Vec3 wrist = c.transformPoint(offset.localPosition());
    const GoalProbe::Goal& goal = w.probe->goal(g);
    EXPECT_TRUE(near(goal.position, wrist));
    EXPECT_TRUE(sameRotation(goal.rotation, c.rotation() * offset.localRotation()));
    EXPECT_EQ(goal.positionWeight, 1);
    EXPECT_EQ(goal.rotationWeight, 1);
    EXPECT_TRUE(near(w.probe->hints[s], w.rig->hands[s].hand.hint->position()));
    EXPECT_EQ(w.probe->hintWeights[s], 1);
    EXPECT_TRUE(near(w.rig->hands[s].hand.rigTarget->position(), wrist)) << "the map writes its rig target";
    // The solved arm puts the avatar's hand bone on the goal (within reach of a 1.8 m body).
    const Transform* bone = w.animator->boneTransform(s == 0 ? engine::HumanBone::LeftHand : engine::HumanBone::RightHand);
    ASSERT_NE(bone, nullptr);
    EXPECT_LT((bone->position() - wrist).magnitude(), 0.005f);
  }
  EXPECT_EQ(w.world.log().errorCount(), 0u);
}

namespace {

// One IKHand with a tracked controller, an interactor stand-in and a held object whose
// animation point sits 10 cm in front of it, turned.
struct HandCase {
  engine::World world;
  IKHand hand;
  AnimatedHand fingers;
  FakeInteractor* interactor = nullptr;
  Transform* controller = nullptr;
  Transform* object = nullptr;
  Transform* anim = nullptr;

  HandCase() {
    engine::Scene& s = world.scene();
    controller = &s.createObject("Controller").transform();
    controller->setPositionAndRotation({0.2f, 1.1f, 0.3f}, Quat::euler(0, 10, 0));
    hand.hand.vrTarget = controller;
    hand.hand.attach = &s.createObject("Offset").transform();
    hand.hand.attach->setLocalPosition({0, 0, -0.07f});
    hand.hand.rigTarget = &s.createObject("Target").transform();
    hand.swapSpeed = 0.1f;
    interactor = &s.createObject("Hand").addComponent<FakeInteractor>();
    hand.zovInteractor = interactor;
    hand.animatedHand = &fingers;
    object = &s.createObject("Box").transform();
    object->setPositionAndRotation({0.1f, 0.9f, 0.6f}, Quat::euler(0, 45, 0));
    anim = &s.createObject("rightAnimationAttach", object).transform();
    anim->setLocalPositionAndRotation({0, 0, 0.1f}, Quat::euler(20, 0, 0));
  }
  ZovTransform tracked() const { return hand.hand.Mapped(); }
  ZovTransform fixed() const { return {anim->position(), anim->rotation()}; }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) hand.step(kStep, &world.log());
  }
  void expectGoalBetween(float weight) const {
    ZovTransform expected;
    expected.Interpolate(tracked(), fixed(), weight);
    EXPECT_NEAR(hand.fixedIKWeight, weight, 1e-4f);
    EXPECT_TRUE(near(hand.handIK.position, expected.position));
    EXPECT_TRUE(sameRotation(hand.handIK.rotation, expected.rotation));
  }
};

}  // namespace

TEST(BodyRigHand, WithoutAHoldTheGoalIsTheTrackedHandWithItsOffset) {
  HandCase h;
  h.step();
  EXPECT_TRUE(near(h.hand.handIK.position, h.controller->transformPoint({0, 0, -0.07f})));
  EXPECT_TRUE(sameRotation(h.hand.handIK.rotation, h.controller->rotation()));
  EXPECT_FLOAT_EQ(h.hand.fixedIKWeight, 0);
}

TEST(BodyRigHand, AHoldWithoutAPosedGripJumpsToTheObjectInOneFrame) {
  HandCase h;
  h.step();
  h.interactor->target = h.anim;
  h.step();
  h.expectGoalBetween(1);
  EXPECT_EQ(h.hand.sourceIKGrabbedParent.get(), h.object);
  // The captured pose rides on the object as it moves.
  h.object->setPositionAndRotation({-0.2f, 1.3f, 0.4f}, Quat::euler(10, -30, 0));
  h.step();
  h.expectGoalBetween(1);
}

TEST(BodyRigHand, APosedGripBlendsOverSwapSpeedAndReleaseBlendsBackFollowingTheObject) {
  HandCase h;
  h.fingers.handposeAvailable = true;  // a grip zone serves the hand
  h.interactor->target = h.anim;
  // 0.1 s at 1/90 s per frame: 9 frames for the full blend.
  for (int i = 1; i <= 4; ++i) {
    h.step();
    h.expectGoalBetween(i * kStep / 0.1f);
  }
  h.step(6);
  h.expectGoalBetween(1);

  // Release: the interactor no longer reports the point (the grabbable destroys it later);
  // the fixed pose still follows the released object, which falls away.
  h.interactor->target = nullptr;
  h.fingers.handposeAvailable = false;
  const float before = h.hand.fixedIKWeight;
  h.object->setPosition(h.object->position() + Vec3{0, -0.2f, 0.1f});
  h.step();
  EXPECT_FALSE(h.hand.fixedIKSet);
  h.expectGoalBetween(before - kStep / 0.1f);
  h.object->setPosition(h.object->position() + Vec3{0, -0.2f, 0.1f});
  h.step();
  h.expectGoalBetween(before - 2 * kStep / 0.1f);
  h.step(10);
  h.expectGoalBetween(0);
}

TEST(BodyRigHand, TheGripPoseIsCapturedOncePerGrip) {
  HandCase h;
  h.interactor->target = h.anim;
  h.step();
  const ZovTransform captured = h.fixed();
  // A later change of the point's local pose (another script moving it) does not re-capture.
  h.anim->setLocalPosition({0, 0.3f, 0});
  h.step();
  EXPECT_TRUE(near(h.hand.handIK.position, captured.position));
  // A new grip captures again.
  h.interactor->target = nullptr;
  h.step();
  h.interactor->target = h.anim;
  h.step();
  h.expectGoalBetween(1);
}

TEST(BodyRigHand, AMapWithoutRigTargetLogsEveryPassAndStillGivesTheGoal) {
  HandCase h;
  h.hand.hand.rigTarget.reset();
  h.step(3);
  size_t lines = 0;
  for (const auto& e : h.world.log().entries())
    if (e.text == VRMap::kMissingDependencies) ++lines;
  EXPECT_EQ(lines, 3u);
  EXPECT_TRUE(near(h.hand.handIK.position, h.controller->transformPoint({0, 0, -0.07f})));
}
