// The small grab add-ons through the scripted device: the kinematic SimpleGrab and the pinning
// components around it, the ready-made grab (XRGrabInteractable / XRDirectInteractor), the
// fading grab marker and the weapon's charging-handle helper.
#include "GrabWorld.h"
#include "engine/render/MeshRenderer.h"
#include "interaction/FixLocalPosition.h"
#include "interaction/GrabPositionVisible.h"
#include "interaction/KeepPositionWhenUngrabbed.h"
#include "interaction/SimpleGrab.h"
#include "interaction/UntrackWhenUngrabbed.h"
#include "interaction/XRDirectInteractor.h"
#include "interaction/XRGrabInteractable.h"
#include "interaction/ZovWeaponTwoHandHelper.h"

#include <cmath>

using namespace grabtest;

namespace {

// Small trigger spheres on the controller objects (tagged "LeftHand" / "RightHand"), as the
// add-ons expect, and the "PlayerData" object with its own VRInput.
void controllerTriggers(GrabWorld& w) {
  for (Transform* c : {w.leftHand, w.rightHand}) {
    auto& sphere = c->gameObject().addComponent<engine::SphereCollider>();
    sphere.setRadius(0.03f);
    sphere.setIsTrigger(true);
  }
  GameObject& data = w.world.scene().createObject("PlayerData");
  data.setTag("PlayerData");
  auto& input = data.addComponent<VRInput>();
  input.leftSource = XRHand::Left;
  input.rightSource = XRHand::Right;
}

// A kinematic object with a trigger cube of `size` at world `at`.
GameObject& kinematicTrigger(GrabWorld& w, const char* name, const Vec3& at, float size, Transform* parent = nullptr) {
  GameObject& g = w.world.scene().createObject(name, parent);
  g.transform().setPosition(at);
  auto& t = g.addComponent<engine::BoxCollider>();
  t.setSize({size, size, size});
  t.setIsTrigger(true);
  g.addComponent<Rigidbody>().setIsKinematic(true);
  return g;
}

}  // namespace

TEST(SimpleGrab, FollowsTheControllerOfTheGrippingHandAndForgetsItOnExit) {
  // Both controllers enter, the left first; then the grips in the table.
  struct Case {
    const char* name;
    float gripL, gripR;
    int follows;  // -1: not selected
  };
  for (const Case& c : {Case{"no grip", 0, 0, -1}, Case{"left grips", 1, 0, 0}, Case{"right grips", 0, 1, 1},
                        Case{"both grip", 1, 1, 1}}) {
    SCOPED_TRACE(c.name);
    GrabWorld w;
    controllerTriggers(w);
    GameObject& holder = w.world.scene().createObject("Holder");
    holder.transform().setPosition({0, 1.0f, 0.5f});
    GameObject& obj = kinematicTrigger(w, "Handle", {0, 1.0f, 0.5f}, 0.3f, &holder.transform());
    auto& grab = obj.addComponent<SimpleGrab>();
    auto& untrack = obj.addComponent<UntrackWhenUngrabbed>();
    w.world.frame(kH);
    EXPECT_EQ(untrack.grab.get(), &grab);
    const Vec3 start = obj.transform().localPosition();

    w.move(0, w.toTracking({-0.05f, 1.0f, 0.5f}), 0, 0.2);
    w.run(0.3);
    w.move(1, w.toTracking({0.05f, 1.0f, 0.5f}), 0, 0.2);
    w.run(0.3);
    ASSERT_TRUE(grab.HoverL && grab.HoverR);
    w.moveBoth(w.hands[0].pos, c.gripL, w.hands[1].pos, c.gripR, 0.0);
    w.step(2);
    EXPECT_EQ(grab.Selected, c.follows >= 0);
    if (c.follows < 0) {
      EXPECT_EQ(obj.transform().localPosition(), start);
      continue;
    }
    Transform* controller = c.follows == 0 ? w.leftHand : w.rightHand;
    EXPECT_EQ(grab.FollowObject.get(), controller);
    EXPECT_LT((obj.transform().position() - controller->position()).magnitude(), 1e-4f);
    // Letting go puts it back at its start local position in the same frame.
    w.moveBoth(w.hands[0].pos, 0, w.hands[1].pos, 0, 0.0);
    w.step();
    EXPECT_FALSE(grab.Selected);
    EXPECT_FALSE(grab.FollowObject);
    EXPECT_EQ(obj.transform().localPosition(), start);
  }
}

TEST(SimpleGrab, AControllerThatLeftIsForgotten) {
  // The right controller enters last, then leaves; the left grips and is the one followed.
  GrabWorld w;
  controllerTriggers(w);
  GameObject& obj = kinematicTrigger(w, "Handle", {0, 1.0f, 0.5f}, 0.3f);
  auto& grab = obj.addComponent<SimpleGrab>();
  w.world.frame(kH);
  w.move(0, w.toTracking({-0.05f, 1.0f, 0.5f}), 0, 0.2);
  w.run(0.3);
  w.move(1, w.toTracking({0.05f, 1.0f, 0.5f}), 0, 0.2);
  w.run(0.3);
  w.move(1, w.toTracking({0.6f, 1.0f, 0.5f}), 0, 0.2);
  w.run(0.3);
  ASSERT_TRUE(grab.HoverL);
  ASSERT_FALSE(grab.HoverR);
  w.setGrip(0, 1.0f);
  w.step(2);
  ASSERT_TRUE(grab.Selected);
  EXPECT_EQ(grab.FollowObject.get(), w.leftHand);
  EXPECT_LT((obj.transform().position() - w.leftHand->position()).magnitude(), 1e-4f);
}

TEST(SimpleGrab, PinningComponentsKeepTheLocalPoseWhileNotHeld) {
  GrabWorld w;
  controllerTriggers(w);
  GameObject& holder = w.world.scene().createObject("Holder");
  holder.transform().setPosition({0, 1.0f, 0.5f});
  GameObject& keepObj = kinematicTrigger(w, "Keep", {0, 1.0f, 0.5f}, 0.3f, &holder.transform());
  auto& grab = keepObj.addComponent<SimpleGrab>();
  auto& keep = keepObj.addComponent<KeepPositionWhenUngrabbed>();
  keep.grabInter.emplace_back(&grab);
  GameObject& untrackObj = kinematicTrigger(w, "Untrack", {0, 1.0f, 0.5f}, 0.3f, &holder.transform());
  auto& grab2 = untrackObj.addComponent<SimpleGrab>();
  untrackObj.addComponent<UntrackWhenUngrabbed>();
  // FixLocalPosition: whatever moves it, the next physics step puts it back.
  GameObject& pinned = w.world.scene().createObject("Pinned", &holder.transform());
  pinned.transform().setLocalPosition({0.8f, 0, 0});
  pinned.addComponent<FixLocalPosition>();
  w.world.frame(kH);

  w.move(1, w.toTracking({0, 1.0f, 0.5f}), 0, 0.2);
  w.run(0.3);
  w.setGrip(1, 1.0f);
  w.step(2);
  ASSERT_TRUE(grab.Selected && grab2.Selected);
  const Vec3 moved = w.toTracking({0.1f, 1.1f, 0.45f});
  w.move(1, moved, 1.0f, 0.1);
  w.run(0.2);
  const Vec3 heldAt = keepObj.transform().localPosition();
  EXPECT_LT((keepObj.transform().position() - w.rightHand->position()).magnitude(), 1e-4f);

  // Let go: the same frame puts Untrack back at its start and keeps Keep where it was let go.
  w.setGrip(1, 0.0f);
  w.step();
  EXPECT_FALSE(grab2.Selected);
  EXPECT_EQ(untrackObj.transform().localPosition(), Vec3{});
  EXPECT_EQ(keepObj.transform().localPosition(), heldAt);
  w.move(1, w.toTracking({0.4f, 1.0f, 0.3f}), 0, 0.2);
  w.run(0.5);
  EXPECT_EQ(keepObj.transform().localPosition(), heldAt);
  EXPECT_EQ(untrackObj.transform().localPosition(), Vec3{});
  pinned.transform().setLocalPosition({0.3f, 0.2f, 0});
  w.step();
  EXPECT_EQ(pinned.transform().localPosition(), (Vec3{0.8f, 0, 0}));
}

TEST(XRGrab, DirectInteractorSelectsWhatItTouchesAndCarriesItInEitherMode) {
  for (auto mode : {XRGrabInteractable::MovementType::VelocityTracking, XRGrabInteractable::MovementType::Instantaneous}) {
    const bool velocity = mode == XRGrabInteractable::MovementType::VelocityTracking;
    SCOPED_TRACE(velocity ? "velocity tracking" : "instantaneous");
    GrabWorld w;
    controllerTriggers(w);
    // The physical hand chases the same controller; keep it from pushing the carried ball.
    w.rightPhysical->getComponent<engine::SphereCollider>()->setEnabled(false);
    auto& inter = w.rightHand->gameObject().addComponent<XRDirectInteractor>();
    inter.handedness = HandSide::RightHand;
    GameObject& obj = w.world.scene().createObject("Ball");
    obj.transform().setPosition({0.2f, 0.05f, 0.5f});
    obj.addComponent<engine::SphereCollider>().setRadius(0.05f);
    auto& t = obj.addComponent<engine::SphereCollider>();
    t.setRadius(0.1f);
    t.setIsTrigger(true);
    obj.addComponent<Rigidbody>().setMass(0.5f);
    auto& g = obj.addComponent<XRGrabInteractable>();
    g.movementType = mode;
    w.world.frame(kH);
    w.run(0.3);

    w.move(1, w.toTracking({0.2f, 0.12f, 0.5f}), 0, 0.3);
    w.run(0.5);
    EXPECT_FALSE(g.isSelected) << "touching is not selecting";
    w.setGrip(1, 1.0f);
    w.step(2);
    ASSERT_TRUE(g.isSelected);
    EXPECT_TRUE(inter.isSelecting(g));
    w.move(1, w.toTracking({0.1f, 0.9f, 0.4f}), 1.0f, 0.5);
    w.run(0.8);
    EXPECT_LT((obj.transform().position() - w.rightHand->position()).magnitude(), 0.02f);
    w.setGrip(1, 0.0f);
    w.step(2);
    EXPECT_FALSE(g.isSelected);
    EXPECT_FALSE(inter.isSelecting(g));
    EXPECT_FALSE(inter.isSelectActive());
  }
}

TEST(GrabPositionVisible, FadeTable) {
  // Marker under a grabbable under a holder. FadeSpeed 1/s, MaxAlpha 0.5.
  struct Case {
    const char* name;
    Vec3 rightAt;      // right controller (world); left stays far away
    bool select;       // the right hand grips (the direct interactor selects the grabbable)
    bool orphan;       // the grabbable sits at the scene root
    double seconds;
    float alpha;       // expected (tolerance one frame's fade)
    bool shown;
  };
  const Vec3 marker{0.3f, 0.5f, 0.6f};
  const Case cases[] = {
      {"near, rising", marker + Vec3{0.2f, 0, 0}, false, false, 0.3, 0.3f, true},
      {"near, capped", marker + Vec3{0.2f, 0, 0}, false, false, 1.5, 0.5f, true},
      {"far", marker + Vec3{0.5f, 0, 0}, false, false, 1.0, 0.0f, true},
      {"selected", marker + Vec3{0, 0.03f, 0}, true, false, 0.5, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrabWorld w;
    controllerTriggers(w);
    w.rightHand->gameObject().addComponent<XRDirectInteractor>().handedness = HandSide::RightHand;
    GameObject& holder = w.world.scene().createObject("Holder");
    GameObject& item = kinematicTrigger(w, "Item", marker, 0.12f, &holder.transform());
    item.addComponent<XRGrabInteractable>().movementType = XRGrabInteractable::MovementType::Instantaneous;
    GameObject& m = w.world.scene().createObject("Marker", &item.transform());
    auto& r = m.addComponent<engine::MeshRenderer>();
    r.setColor({0.2f, 0.6f, 1.0f, 0.0f});
    auto& vis = m.addComponent<GrabPositionVisible>();
    w.world.frame(kH);
    EXPECT_EQ(vis.meshRenderer.get(), &r);
    EXPECT_EQ(vis.RightHand.get(), w.rightHand);

    // The controller takes 0.1 s to get there (well outside Radius until it arrives).
    w.move(1, w.toTracking(c.rightAt), 0, 0.0);
    w.step();
    if (c.select) {
      w.setGrip(1, 1.0f);
      w.step(2);
    }
    const float before = vis.Alpha;
    w.run(c.seconds);
    EXPECT_EQ(r.enabled(), c.shown);
    if (c.select) {
      EXPECT_FLOAT_EQ(vis.Alpha, before) << "no fade while held";
      continue;
    }
    EXPECT_NEAR(vis.Alpha, c.alpha, 2 * kH);
    EXPECT_FLOAT_EQ(r.color().a, vis.Alpha);
    EXPECT_FLOAT_EQ(r.color().b, 1.0f) << "only the alpha changes";
  }
  {
    SCOPED_TRACE("orphaned");
    GrabWorld w;
    GameObject& item = w.world.scene().createObject("Item");  // no parent above the grabbable
    engine::Ref<GameObject> itemRef = &item;
    GameObject& m = w.world.scene().createObject("Marker", &item.transform());
    m.addComponent<engine::MeshRenderer>();
    engine::Ref<GrabPositionVisible> vis = &m.addComponent<GrabPositionVisible>();
    w.step(2);
    EXPECT_FALSE(vis) << "a marker without a grandparent removes itself";
    EXPECT_TRUE(itemRef);
  }
}

TEST(ZovWeaponTwoHandHelper, TheSecondHandTakesTheChargingHandleAndTheBodyAgainAfterwards) {
  GrabWorld w;
  const Vec3 at{0.0f, 0.05f, 0.6f};  // resting on the floor
  auto gun = w.box("Weapon", at, {0.4f, 0.1f, 0.1f}, 1.0f);
  gun.grab->twoHandGrab = true;
  // The charging handle: a child with its own trigger volume, inside the body's volume.
  GameObject& handleObj = w.world.scene().createObject("ChargingHandle", &gun.object->transform());
  handleObj.transform().setLocalPosition({0.15f, 0.06f, 0});
  auto& ht = handleObj.addComponent<engine::BoxCollider>();
  ht.setSize({0.08f, 0.06f, 0.1f});
  ht.setIsTrigger(true);
  handleObj.addComponent<Rigidbody>().setIsKinematic(true);  // rides on the weapon
  auto& handle = handleObj.addComponent<ZovGrabInteractable>();
  auto& helper = gun.object->addComponent<ZovWeaponTwoHandHelper>();
  helper.main = gun.grab;
  helper.rechargeHandle = &handle;
  w.world.frame(kH);

  // Touching the handle while the weapon is not held changes nothing.
  const Vec3 handleSpot = at + Vec3{0.15f, 0.07f, 0};
  w.touchFromAbove(1, handleSpot);
  ASSERT_TRUE(handle.rightHandHover);
  EXPECT_TRUE(gun.grab->twoHandGrab);
  w.move(1, w.toTracking(handleSpot + Vec3{0.3f, 0.3f, 0}), 0, 0.2);
  w.run(0.4);
  ASSERT_FALSE(handle.rightHandHover);
  EXPECT_TRUE(gun.grab->twoHandGrab) << "leaving makes it two-handed, held or not";

  w.touchFromAbove(0, at + Vec3{-0.12f, 0.07f, 0});
  w.setGrip(0, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return gun.grab->leftGrabbed; }, 0.3));
  w.run(0.5);
  const Vec3 handleNow = handleObj.transform().position() + Vec3{0, 0.01f, 0};
  w.move(1, w.toTracking(handleNow), 0, 0.3);
  w.run(0.4);
  ASSERT_TRUE(handle.rightHandHover);
  ASSERT_TRUE(gun.grab->rightHandHover) << "the hand on the handle touches the body too";
  EXPECT_FALSE(gun.grab->twoHandGrab);
  w.setGrip(1, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return handle.rightGrabbed; }, 0.3));
  w.step(2);
  EXPECT_FALSE(gun.grab->rightGrabbed) << "the handle, not the body, has the second hand";

  // Let go of the handle and move away: the body is two-handed again and the right hand takes it.
  w.setGrip(1, 0.0f);
  w.run(0.1);
  w.move(1, w.toTracking(handleNow + Vec3{0.2f, 0.3f, 0}), 0, 0.2);
  w.run(0.4);
  ASSERT_FALSE(handle.rightHandHover);
  EXPECT_TRUE(gun.grab->twoHandGrab);
  const Vec3 bodySpot = gun.object->transform().position() + Vec3{0.02f, 0.07f, 0};
  w.move(1, w.toTracking(bodySpot + Vec3{0, 0.2f, 0}), 0, 0.2);
  w.run(0.3);
  w.move(1, w.toTracking(bodySpot), 0, 0.3);
  w.run(0.4);
  ASSERT_FALSE(handle.rightHandHover);
  w.setGrip(1, 1.0f);
  EXPECT_TRUE(w.runUntil([&] { return gun.grab->rightGrabbed; }, 0.3));
  EXPECT_TRUE(gun.grab->leftGrabbed);
}
