// The hand interactor with a real grabbable: a hand closed in the air cannot grab what it then
// touches until it opens again, and the hand's colliders are off exactly while it holds.
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovInteractor.h"

#include "tests/player/PlayerRigFixture.h"

#include <gtest/gtest.h>

using engine::GameObject;
using engine::TimelineFrame;
using engine::Vec3;
using zovtest::PlayerWorld;

namespace {

// A 15 cm box on a table in front of the right hand, with a trigger volume 4 cm larger.
ZovGrabInteractable& boxOnTable(PlayerWorld& w) {
  w.staticBox("Table", {0.25f, 0.875f, 0.55f}, {0.6f, 0.05f, 0.6f});  // top at 0.9 m
  GameObject& box = w.scene().createObject("Box");
  box.transform().setPosition({0.25f, 0.975f, 0.55f});
  box.addComponent<engine::BoxCollider>().setSize({0.15f, 0.15f, 0.15f});
  engine::BoxCollider& volume = box.addComponent<engine::BoxCollider>();
  volume.setSize({0.23f, 0.23f, 0.23f});
  volume.setIsTrigger(true);
  box.addComponent<engine::Rigidbody>().setMass(0.5f);
  ZovGrabInteractable& g = box.addComponent<ZovGrabInteractable>();
  g.tuning.PositionProportional = 500;
  g.tuning.PositionDerivative = 50;
  return g;
}

void key(PlayerWorld& w, double t, Vec3 right, float grip) {
  w.timeline().addKey(t, [=](TimelineFrame& f) {
    f.xr.hands[1].pose.position = right;
    f.xr.hands[1].grip = grip;
  });
}

bool collidersOn(const ZovInteractor& in) {
  for (const auto& c : in.colliders)
    if (!c || !c->enabled()) return false;
  return true;
}
bool collidersOff(const ZovInteractor& in) {
  for (const auto& c : in.colliders)
    if (!c || c->enabled()) return false;
  return true;
}

}  // namespace

TEST(InteractorGrab, AHandClosedInTheAirCannotGrabUntilItOpensAgain) {
  PlayerWorld w;
  w.timeline().addKey(0.0, [](TimelineFrame& f) { zovtest::restPose(f); });
  ASSERT_NE(w.spawnRig(), nullptr);
  ZovGrabInteractable& box = boxOnTable(w);
  ZovInteractor& hand = w.on<ZovInteractor>("RightHandPhysical");
  const Vec3 rest{0.25f, 1.1f, 0.2f};
  const Vec3 atBox{0.25f, 0.975f, 0.35f};  // fingers inside the volume, clear of the box itself

  key(w, 0.2, rest, 0.0f);
  key(w, 0.3, rest, 1.0f);  // squeezed in the air
  key(w, 0.6, rest, 1.0f);
  key(w, 1.0, atBox, 1.0f);  // and pushed into the box, still squeezed
  w.step(90);                // t = 1.0
  EXPECT_FALSE(hand.hot);
  w.step(45);
  EXPECT_TRUE(box.rightHandHover) << "the hand touches the box";
  EXPECT_FALSE(box.rightGrabbed) << "a hand that went cold in the air does not pick up";
  EXPECT_FALSE(hand.taken);
  EXPECT_TRUE(collidersOn(hand));

  // Open to 0.5 (not pressed), then squeeze again: the hand is hot and grabs.
  double t = w.nextFrameTime();
  key(w, t, atBox, 0.5f);
  w.step(5);
  EXPECT_TRUE(hand.hot);
  EXPECT_FALSE(box.rightGrabbed) << "0.5 is not a pressed grip";
  t = w.nextFrameTime();
  key(w, t, atBox, 1.0f);
  w.step(2);
  EXPECT_TRUE(box.rightGrabbed);
  EXPECT_TRUE(hand.taken);
  EXPECT_EQ(hand.id, box.gameObject().instanceId());
  EXPECT_EQ(hand.zovGrab.get(), &box);
  EXPECT_TRUE(hand.IKTarget) << "the grab fixes the avatar's hand on the box";
  w.step();
  EXPECT_TRUE(collidersOff(hand)) << "the hand's colliders are off while it holds";
  EXPECT_TRUE(hand.hot) << "squeezed while holding stays hot";

  // Lift the box clear of the table: colliders stay off the whole time.
  t = w.nextFrameTime();
  key(w, t, atBox, 1.0f);
  key(w, t + 0.5, {0.25f, 1.3f, 0.35f}, 1.0f);
  for (int i = 0; i < 70; ++i) {
    w.step();
    ASSERT_TRUE(collidersOff(hand)) << "step " << i;
  }
  EXPECT_GT(box.transform().position().y, 1.1f) << "the box came up with the hand";

  // Let go: released in that step, colliders back in the next, id -1.
  t = w.nextFrameTime();
  key(w, t, {0.25f, 1.3f, 0.35f}, 0.0f);
  w.step();
  EXPECT_FALSE(box.rightGrabbed);
  EXPECT_FALSE(hand.taken);
  EXPECT_EQ(hand.id, -1);
  EXPECT_FALSE(hand.IKTarget);
  w.step();
  EXPECT_TRUE(collidersOn(hand)) << "back the step after the release";
  w.step(60);
  EXPECT_LT(box.transform().position().y, 1.05f) << "the released box falls back onto the table";
  EXPECT_EQ(box.rightHandCols, 0) << "the far hand is not counted as touching";
}

// Lost tracking is not a dropped controller: while the right controller's pose is invalid the
// grip reads on, so the box stays held and the hand stays where it was last seen (the pose a
// runtime reports meanwhile is junk); only a controller that disconnects lets go.
TEST(InteractorGrab, APoseLostForAWhileKeepsTheGripADisconnectDropsIt) {
  struct Case {
    const char* what;
    bool connected, poseValid;
    bool held;          // still holding after the interval
    bool handStays;     // the controller object kept its last pose
  };
  const Case cases[] = {
      {"tracked (control)", true, true, true, false},
      {"connected, pose invalid", true, false, true, true},
      {"disconnected", false, false, false, true},
      {"disconnected, pose still reported", false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerWorld w;
    w.timeline().addKey(0.0, [](TimelineFrame& f) { zovtest::restPose(f); });
    ASSERT_NE(w.spawnRig(), nullptr);
    ZovGrabInteractable& box = boxOnTable(w);
    key(w, 0.2, {0.25f, 1.1f, 0.2f}, 0.0f);
    key(w, 0.6, {0.25f, 0.975f, 0.35f}, 0.0f);
    key(w, 0.8, {0.25f, 0.975f, 0.35f}, 1.0f);
    key(w, 1.3, {0.25f, 1.3f, 0.35f}, 1.0f);
    w.step(135);
    ASSERT_TRUE(box.rightGrabbed);
    const Vec3 handBefore = w.tagged("RightHand").transform().localPosition();
    const Vec3 boxBefore = box.transform().position();

    const double t = w.nextFrameTime();
    w.timeline().addKey(t, [&](TimelineFrame& f) {
      f.xr.hands[1].connected = c.connected;
      f.xr.hands[1].poseValid = c.poseValid;
      f.xr.hands[1].pose.position = {0.6f, 1.5f, 0.1f};  // somewhere else
    });
    w.step(45);
    EXPECT_EQ(box.rightGrabbed, c.held);
    const Vec3 handAfter = w.tagged("RightHand").transform().localPosition();
    EXPECT_EQ(handAfter == handBefore, c.handStays);
    if (c.held && c.handStays) {
      EXPECT_LT(engine::distance(box.transform().position(), boxBefore), 0.03f) << "the box stays in the hand that stays";
    }

    // Tracking comes back: the hand follows the device again, and the held box with it.
    w.timeline().addKey(w.nextFrameTime(), [&](TimelineFrame& f) {
      f.xr.hands[1].connected = true;
      f.xr.hands[1].poseValid = true;
    });
    w.step(2);
    EXPECT_EQ(w.tagged("RightHand").transform().localPosition(), (Vec3{0.6f, 1.5f, 0.1f}));
  }
}
