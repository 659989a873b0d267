// A grip zone hands its posed hand to the avatar's fingers: a right-hand grab on the zone
// through the scripted device blends the player's right fingers into the zone hand's pose,
// and letting go fades them back into the finger physics pose. The avatar here is the
// stand-alone hand model on the rig's physical hands.
#include "GrabWorld.h"
#include "content/HandSkeleton.h"
#include "engine/animation/Animator.h"
#include "interaction/ZovIKZone.h"
#include "player/HandAnimation.h"

#include <cmath>

using namespace grabtest;

namespace {

bool sameQuat(const Quat& a, const Quat& b) { return std::fabs(Quat::dot(a, b)) > 1.0f - 1e-5f; }

// Hand models on both physical hands, with an animator and HandAnimation on the rig root.
HandAnimation& addPlayerHands(GrabWorld& w) {
  engine::Scene& s = w.world.scene();
  buildHandBones(s, HandSide::LeftHand, 1.8f, 0, w.leftPhysical->transform());
  buildHandBones(s, HandSide::RightHand, 1.8f, 0, w.rightPhysical->transform());
  w.player->addComponent<engine::Animator>().setAvatar(makeHandAvatar("Hand"));
  return w.player->addComponent<HandAnimation>();
}

}  // namespace

TEST(ZoneFingerPose, AZoneGrabPosesTheFingersAsTheZonesHandAndReleaseFadesBack) {
  GrabWorld w;
  HandAnimation& hands = addPlayerHands(w);
  const Vec3 at{0.2f, 0.1f, 0.55f};
  auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, 1.0f);
  engine::Scene& s = w.world.scene();
  GameObject& zoneObj = s.createObject("Zone", &box.object->transform());
  auto& trigger = zoneObj.addComponent<engine::BoxCollider>();
  trigger.setSize({0.3f, 0.3f, 0.3f});
  trigger.setIsTrigger(true);
  auto& zone = zoneObj.addComponent<ZovIKZone>();
  GameObject& posed = s.createObject("PosedHand", &zoneObj.transform());
  posed.transform().setLocalPosition({0, 0.12f, 0});
  engine::Transform& posedRoot = buildHandBones(s, HandSide::RightHand, 1.8f, 35, posed.transform());
  auto& posedAnimator = posed.addComponent<engine::Animator>();
  posedAnimator.setAvatar(makeHandAvatar("Hand"));
  zone.animator = &posedAnimator;
  zone.rightIKHandRoot = &posedRoot;
  w.world.frame(kH);  // first updates
  EXPECT_EQ(zone.handAnimation.get(), &hands) << "found on the rig tagged Player";
  ASSERT_EQ(zone.rightHandSource.fingers.size(), 5u);
  EXPECT_EQ(zone.rightHandSource.hand.get(), &posedRoot);

  const Vec3 spot = at + Vec3{0, 0.1f + 0.04f, 0};
  w.move(1, w.toTracking(spot + Vec3{0, 0.2f, 0}), 0, 0.4);
  w.run(0.4);
  w.move(1, w.toTracking(spot), 0, 0.3);
  w.run(0.5);
  ASSERT_TRUE(zone.hoverRight);
  w.setGrip(1, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return zone.selectedRight; }, 0.3));
  EXPECT_EQ(hands.rightHand.sourceHand, &zone.rightHandSource);
  EXPECT_EQ(hands.leftHand.sourceHand, nullptr);
  w.run(0.1);  // more than swapTime (0.05 s)
  EXPECT_TRUE(hands.rightHand.handposeAvailable);
  EXPECT_FLOAT_EQ(hands.rightHand.sourceHandposeWeight, 1.0f);
  for (size_t i = 0; i < 5; ++i) {
    const PhysicsFinger& mine = hands.rightHand.targetHand.fingers[i];
    const PhysicsFinger& theirs = zone.rightHandSource.fingers[i];
    EXPECT_TRUE(sameQuat(mine.root->localRotation(), theirs.root->localRotation())) << "finger " << i;
    EXPECT_TRUE(sameQuat(mine.mid->localRotation(), theirs.mid->localRotation())) << "finger " << i;
    EXPECT_TRUE(sameQuat(mine.tip->localRotation(), theirs.tip->localRotation())) << "finger " << i;
  }

  w.setGrip(1, 0.0f);
  ASSERT_TRUE(w.runUntil([&] { return !zone.selectedRight; }, 0.3));
  EXPECT_EQ(hands.rightHand.sourceHand, nullptr);
  w.run(0.1);
  EXPECT_FALSE(hands.rightHand.handposeAvailable);
  EXPECT_FLOAT_EQ(hands.rightHand.sourceHandposeWeight, 0.0f);
  for (size_t i = 0; i < 5; ++i) {
    const PhysicsFinger& mine = hands.rightHand.targetHand.fingers[i];
    EXPECT_TRUE(sameQuat(mine.tip->localRotation(), hands.rightHand.handposePhysics.fingers[i].tip)) << "finger " << i;
  }
}

TEST(ZoneFingerPose, AZoneDestroyedWhileServingTakesItsPoseAlong) {
  GrabWorld w;
  HandAnimation& hands = addPlayerHands(w);
  auto box = w.box("Box", {0.5f, 0.1f, 1.5f}, {0.2f, 0.2f, 0.2f}, 1.0f);
  engine::Scene& s = w.world.scene();
  GameObject& zoneObj = s.createObject("Zone", &box.object->transform());
  auto& zone = zoneObj.addComponent<ZovIKZone>();
  engine::Transform& root = buildHandBones(s, HandSide::LeftHand, 1.8f, 35, zoneObj.transform());
  zoneObj.addComponent<engine::Animator>().setAvatar(makeHandAvatar("Hand"));
  zone.animator = zoneObj.getComponent<engine::Animator>();
  zone.leftIKHandRoot = &root;
  box.grab->forceGrabIKZone = &zone;
  w.world.frame(kH);
  w.setGrip(0, 1.0f);
  w.run(0.2);
  box.grab->forcedLeft = true;
  w.step();
  ASSERT_TRUE(zone.selectedLeft);
  ASSERT_EQ(hands.leftHand.sourceHand, &zone.leftHandSource);
  s.destroy(&zoneObj);
  w.step(3);  // the frames after must not read the destroyed zone's hand
  EXPECT_EQ(hands.leftHand.sourceHand, nullptr);
  EXPECT_LT(hands.leftHand.sourceHandposeWeight, 1.0f);
}
