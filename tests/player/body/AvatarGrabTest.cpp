// The rig template's avatar while the right hand grabs, lifts and lets go of a box: the hand
// goal jumps onto the box's animation point (no grip zone serves the hand), the avatar's hand
// bone rides on the box, and after the release the goal is the tracked hand again.
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovInteractor.h"
#include "player/VRRig.h"

#include "tests/player/PlayerRigFixture.h"

#include <gtest/gtest.h>

using engine::TimelineFrame;
using engine::Transform;
using engine::Vec3;
using zovtest::PlayerWorld;

namespace {

void key(PlayerWorld& w, double t, Vec3 right, float grip) {
  w.timeline().addKey(t, [=](TimelineFrame& f) {
    f.xr.hands[1].pose.position = right;
    f.xr.hands[1].grip = grip;
  });
}

}  // namespace

TEST(AvatarGrab, TheAvatarsHandRidesOnTheHeldBoxAndComesBackAfterRelease) {
  PlayerWorld w;
  w.timeline().addKey(0.0, [](TimelineFrame& f) { zovtest::restPose(f); });
  ASSERT_NE(w.spawnRig(), nullptr);
  w.staticBox("Table", {0.25f, 1.075f, 0.55f}, {0.6f, 0.05f, 0.6f});  // top at 1.1 m, within reach
  engine::GameObject& box = w.scene().createObject("Box");
  box.transform().setPosition({0.25f, 1.175f, 0.55f});
  box.addComponent<engine::BoxCollider>().setSize({0.15f, 0.15f, 0.15f});
  engine::BoxCollider& volume = box.addComponent<engine::BoxCollider>();
  volume.setSize({0.23f, 0.23f, 0.23f});
  volume.setIsTrigger(true);
  box.addComponent<engine::Rigidbody>().setMass(0.5f);
  ZovGrabInteractable& grab = box.addComponent<ZovGrabInteractable>();

  VRRig& rig = w.on<VRRig>("PlayerModel");
  const IKHand& hand = rig.rightHand;
  const engine::Animator& animator = *w.tagged("PlayerModel").getComponent<engine::Animator>();
  const Transform& handBone = *animator.boneTransform(engine::HumanBone::RightHand);
  const Vec3 atBox{0.25f, 1.175f, 0.35f};

  key(w, 0.3, atBox, 0.0f);
  key(w, 0.8, atBox, 1.0f);
  w.step(80);
  ASSERT_TRUE(grab.rightGrabbed);
  ASSERT_EQ(hand.zovInteractor.get(), &w.on<ZovInteractor>("RightHandPhysical"));
  const Transform* anim = box.transform().find("rightAnimationAttach");
  ASSERT_NE(anim, nullptr);
  EXPECT_FLOAT_EQ(hand.fixedIKWeight, 1) << "no zone serves the hand: the goal jumps";

  // Lift and sway: the goal stays on the box's animation point, and the hand bone with it.
  double t = w.nextFrameTime();
  key(w, t, atBox, 1.0f);
  key(w, t + 0.5, {0.3f, 1.35f, 0.4f}, 1.0f);
  key(w, t + 1.0, {0.15f, 1.25f, 0.45f}, 1.0f);
  for (int i = 0; i < 90; ++i) {
    w.step();
    ASSERT_LT((hand.handIK.position - anim->position()).magnitude(), 1e-4f) << "frame " << i;
    ASSERT_LT((handBone.position() - anim->position()).magnitude(), 0.01f) << "frame " << i;
  }
  EXPECT_GT(box.transform().position().y, 1.2f) << "the box came up";

  // Let go: the goal is the tracked hand again (swapSpeed 0.01 s: within a frame or two).
  t = w.nextFrameTime();
  key(w, t, {0.15f, 1.25f, 0.45f}, 0.0f);
  w.step(3);
  EXPECT_FALSE(grab.rightGrabbed);
  EXPECT_FLOAT_EQ(hand.fixedIKWeight, 0);
  const ZovTransform tracked = hand.hand.Mapped();
  EXPECT_LT((hand.handIK.position - tracked.position).magnitude(), 1e-4f);
  EXPECT_LT((handBone.position() - tracked.position).magnitude(), 0.01f);
  EXPECT_EQ(w.world.log().errorCount(), 0u);
}
