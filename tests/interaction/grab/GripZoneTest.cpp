// Grip zones through the scripted device and the normal hover path: where the settled
// controller ends up, which zone serves which hand, and what a zone does when its grabbable
// goes away. Zones here carry a posed hand model (bones and animator) like the content's.
#include "GrabWorld.h"
#include "content/HandSkeleton.h"
#include "content/HumanoidComponents.h"
#include "core/CoreComponents.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/destruction/DestructionComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "interaction/InteractionComponents.h"
#include "player/PlayerComponents.h"
#include "weapons/WeaponComponents.h"
#include "engine/animation/Animator.h"
#include "interaction/ControllerAlignedGrip.h"
#include "interaction/ZovIKZone.h"
#include "player/BodyRef.h"
#include "player/HandAnimation.h"
#include "player/VRRig.h"

#include <cstdlib>
#include <filesystem>

using namespace grabtest;

namespace {

class Gun final : public engine::Component, public ControllerAlignedGrip {
  ZOV_COMPONENT(Gun)
};

HandAnimation& addPlayerHands(GrabWorld& w) {
  engine::Scene& s = w.world.scene();
  buildHandBones(s, HandSide::LeftHand, 1.8f, 0, w.leftPhysical->transform());
  buildHandBones(s, HandSide::RightHand, 1.8f, 0, w.rightPhysical->transform());
  w.player->addComponent<engine::Animator>().setAvatar(makeHandAvatar("Hand"));
  return w.player->addComponent<HandAnimation>();
}

// A zone on `parent` with a trigger cube of `size` at `at` (local) and posed hands for both
// sides, each hand root at `rootAt` (zone-local) turned by `rootRot`.
ZovIKZone& addZone(GrabWorld& w, GameObject& parent, const char* name, const Vec3& at, float size,
                   const Vec3& rootAt = {0, 0.05f, 0}, const Quat& rootRot = Quat::identity()) {
  engine::Scene& s = w.world.scene();
  GameObject& z = s.createObject(name, &parent.transform());
  z.transform().setLocalPosition(at);
  auto& trigger = z.addComponent<engine::BoxCollider>();
  trigger.setSize({size, size, size});
  trigger.setIsTrigger(true);
  auto& zone = z.addComponent<ZovIKZone>();
  GameObject& posed = s.createObject("Posed", &z.transform());
  posed.transform().setLocalPositionAndRotation(rootAt, rootRot);
  zone.leftIKHandRoot = &buildHandBones(s, HandSide::LeftHand, 1.8f, 35, posed.transform());
  zone.rightIKHandRoot = &buildHandBones(s, HandSide::RightHand, 1.8f, 35, posed.transform());
  auto& a = posed.addComponent<engine::Animator>();
  a.setAvatar(makeHandAvatar("Hand"));
  zone.animator = &a;
  return zone;
}

}  // namespace

TEST(GripZone, SettledControllerPutsTheAvatarHandOnTheZonesHandRoot) {
  // The avatar's hand lies at controller * A (A: the rig's controller-to-hand attach offset).
  // Plain object: once the grip settles that pose meets the zone's hand root. With the firearm
  // marker the object instead turns to the controller's own orientation.
  for (int gun = 0; gun < 2; ++gun) {
    SCOPED_TRACE(gun ? "firearm" : "plain");
    GrabWorld w;
    engine::Scene& s = w.world.scene();
    GameObject& avatar = s.createObject("PlayerModel", &w.player->transform());
    auto& rig = avatar.addComponent<VRRig>();
    GameObject& attach = s.createObject("RightAttachOffset", &avatar.transform());
    const Vec3 aPos{0.0f, -0.02f, -0.06f};
    const Quat aRot = Quat::euler(0, 0, -10);
    attach.transform().setLocalPositionAndRotation(aPos, aRot);
    rig.rightHand.hand.attach = &attach.transform();
    w.player->addComponent<BodyRef>().vrRig = &rig;

    const Vec3 at{0.2f, 0.1f, 0.55f};
    auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, 1.0f, 1500, 80);
    box.object->transform().setRotation(Quat::euler(0, 20, 0));
    if (gun) box.object->addComponent<Gun>();
    ZovIKZone& zone = addZone(w, *box.object, "Zone", {0, 0.1f, 0}, 0.3f, {0, 0.06f, 0}, Quat::euler(0, 0, 15));
    w.world.frame(kH);
    EXPECT_EQ(zone.animationRig.get(), &rig) << "found through the BodyRef on Player";

    w.touchFromAbove(1, at + Vec3{0, 0.14f, 0});
    ASSERT_TRUE(zone.hoverRight);
    w.setGrip(1, 1.0f);
    ASSERT_TRUE(w.runUntil([&] { return zone.selectedRight; }, 0.3));
    EXPECT_EQ(box.grab->activeIKZoneRight.get(), &zone);
    w.move(1, w.hands[1].pos + Vec3{0, 0.3f, 0}, 1.0f, 0.5);  // lift it off the floor
    w.run(2.0);
    ASSERT_TRUE(box.grab->rightGrabbed);
    const Transform& c = *w.rightHand;
    const Transform& h = *zone.rightIKHandRoot;
    if (gun) {
      EXPECT_LT(Quat::angle(box.object->transform().rotation(), c.rotation()), 2.0f);
    } else {
      const Vec3 handPos = c.position() + c.rotation() * aPos;
      EXPECT_LT((handPos - h.position()).magnitude(), 0.02f);
      EXPECT_LT(Quat::angle(c.rotation() * aRot, h.rotation()), 3.0f);
    }
  }
}

TEST(GripZone, OfTwoTouchedZonesTheLaterServesAndBothStayTakenUntilRelease) {
  GrabWorld w;
  HandAnimation& hands = addPlayerHands(w);
  const Vec3 at{-0.2f, 0.1f, 0.55f};
  auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, 1.0f);
  ZovIKZone& first = addZone(w, *box.object, "First", {-0.03f, 0.1f, 0}, 0.2f);
  ZovIKZone& second = addZone(w, *box.object, "Second", {0.03f, 0.1f, 0}, 0.2f);
  w.world.frame(kH);
  ASSERT_EQ(box.grab->ikZones.size(), 2u);
  ASSERT_EQ(box.grab->ikZones[0].get(), &first);

  w.touchFromAbove(0, at + Vec3{0, 0.14f, 0});
  ASSERT_TRUE(first.hoverLeft && second.hoverLeft);
  w.setGrip(0, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return box.grab->leftGrabbed; }, 0.3));
  EXPECT_EQ(box.grab->activeIKZoneLeft.get(), &second);
  EXPECT_EQ(hands.leftHand.sourceHand, &second.leftHandSource);
  for (ZovIKZone* z : {&first, &second}) {
    EXPECT_TRUE(z->selectedLeft && z->ikZoneTaken) << z->gameObject().name();
    EXPECT_FALSE(z->selectedRight);
  }
  w.run(0.3);
  EXPECT_TRUE(first.isSelected && second.isSelected);

  w.setGrip(0, 0.0f);
  ASSERT_TRUE(w.runUntil([&] { return !box.grab->leftGrabbed; }, 0.3));
  w.step();
  for (ZovIKZone* z : {&first, &second})
    EXPECT_FALSE(z->selectedLeft || z->ikZoneTaken || z->isSelected) << z->gameObject().name();
  EXPECT_FALSE(box.grab->activeIKZoneLeft);
  EXPECT_EQ(hands.leftHand.sourceHand, nullptr);
}

TEST(GripZone, TheZoneServesTheGrabbingHandOnly) {
  struct Case {
    const char* name;
    bool leftOnZone;  // the zone was on when the left hand grabbed
    bool rightServed;
  };
  // "left first": the zone serves the left hand; the right hand then gets no pose from it.
  // "left elsewhere": the left hand grabs while the zone is off and, its colliders still on,
  // touches the zone once it turns on; the right hand grabbing there is the one served.
  for (const Case& c : {Case{"left first", true, false}, Case{"left elsewhere", false, true}}) {
    SCOPED_TRACE(c.name);
    GrabWorld w;
    HandAnimation& hands = addPlayerHands(w);
    const Vec3 at{0.0f, 0.05f, 0.6f};  // resting on the floor
    auto bar = w.box("Bar", at, {0.6f, 0.1f, 0.1f}, 1.0f);
    bar.grab->twoHandGrab = true;
    ZovIKZone& zone = addZone(w, *bar.object, "Zone", {0.1f, 0.05f, 0}, 0.5f);
    auto* trigger = zone.gameObject().getComponent<engine::BoxCollider>();
    if (!c.leftOnZone) {
      w.interL->colliders.clear();  // a hand whose colliders stay on while it holds
      trigger->setEnabled(false);
    }
    w.world.frame(kH);
    const Vec3 leftSpot = at + Vec3{-0.05f, 0.07f, 0};
    w.touchFromAbove(0, leftSpot);
    w.setGrip(0, 1.0f);
    ASSERT_TRUE(w.runUntil([&] { return bar.grab->leftGrabbed; }, 0.3));
    EXPECT_EQ(zone.selectedLeft, c.leftOnZone);
    w.touchFromAbove(1, w.toWorld(w.hands[0].pos) + Vec3{0.25f, 0, 0});
    if (!c.leftOnZone) {
      trigger->setEnabled(true);
      w.step(2);
        ASSERT_TRUE(zone.hoverLeft) << "the holding left hand touches the zone";
    }
    ASSERT_TRUE(zone.hoverRight);
    w.setGrip(1, 1.0f);
    ASSERT_TRUE(w.runUntil([&] { return bar.grab->rightGrabbed; }, 0.3));
    EXPECT_EQ(zone.selectedRight, c.rightServed);
    EXPECT_EQ(zone.selectedLeft, c.leftOnZone);
    EXPECT_EQ(bar.grab->activeIKZoneRight.get(), c.rightServed ? &zone : nullptr);
    EXPECT_EQ(hands.rightHand.sourceHand, c.rightServed ? &zone.rightHandSource : nullptr);
    EXPECT_EQ(hands.leftHand.sourceHand, c.leftOnZone ? &zone.leftHandSource : nullptr);
  }
}

TEST(GripZone, AHeldGrabbableThatGoesAwayFreesItsZonesOnceAndANewOneIsAdopted) {
  for (int destroy = 0; destroy < 2; ++destroy) {
    SCOPED_TRACE(destroy ? "destroyed" : "disabled");
    GrabWorld w;
    HandAnimation& hands = addPlayerHands(w);
    auto box = w.box("Box", {0.5f, 0.1f, 1.5f}, {0.2f, 0.2f, 0.2f}, 1.0f);
    ZovIKZone& zone = addZone(w, *box.object, "Zone", {0, 0.1f, 0}, 0.2f);
    box.grab->forceGrabIKZone = &zone;
    w.world.frame(kH);
    w.setGrip(0, 1.0f);
    w.run(0.2);
    box.grab->forcedLeft = true;
    w.step();
    ASSERT_TRUE(zone.selectedLeft);
    ASSERT_TRUE(w.interL->IKTarget);
    engine::Scene& s = w.world.scene();
    if (destroy)
      s.destroyImmediate(box.grab);
    else
      box.grab->setEnabled(false);
    // Told at once: a firearm reading the zone sees no holder from here on.
    EXPECT_FALSE(zone.selectedLeft);
    EXPECT_FALSE(zone.ikZoneTaken);
    EXPECT_EQ(hands.leftHand.sourceHand, nullptr);
    EXPECT_FALSE(w.interL->IKTarget);
    EXPECT_FALSE(w.interL->taken);
    w.step();
    EXPECT_FALSE(zone.isSelected);
    if (!destroy) continue;

    EXPECT_TRUE(zone.lostZovGrab);
    // Releasing a hand on a zone whose grabbable is gone touches nothing of it.
    zone.OnSelectExit(true);
    zone.OnSelectExit(false);
    // The hand holds something else now; the zone, already let go, must leave that alone.
    GameObject& marker = s.createObject("OtherTarget");
    w.interL->setIKTarget(&marker.transform());
    w.step(2);
    EXPECT_EQ(w.interL->IKTarget.get(), &marker.transform()) << "the zone let go once only";

    auto& again = box.object->addComponent<ZovGrabInteractable>();
    w.step();
    EXPECT_EQ(zone.interactable.get(), &again);
    EXPECT_FALSE(zone.lostZovGrab);
  }
}

namespace {

std::filesystem::path contentDir() {
  const char* env = std::getenv("ZOV_CONTENT_DIR");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path("content");
}

// The angle (degrees) between a posed joint and the same joint of a flat, unposed hand.
float bendFromRest(const Transform& posed, const Transform& rest) {
  return Quat::angle(posed.localRotation(), rest.localRotation());
}

}  // namespace

TEST(GripZoneContent, ShippedZonesCarryTheirAuthoredPosesAndServeAHoverGrab) {
  // The pistol's grip zone and the long bar's two zones, from their templates: each zone has
  // both hands' references into its posed hand model, bent as the template's data says; a
  // right-hand grab on the pistol grip through the hover path gets that zone's pose.
  GrabWorld w;
  HandAnimation& hands = addPlayerHands(w);
  auto& assets = w.world.addSystem<engine::Assets>(w.world, contentDir());
  engine::registerPhysicsComponents(assets.registry());
  engine::registerAnimationComponents(assets.registry());
  registerCoreComponents(assets.registry());
  registerPlayerComponents(assets.registry());
  registerInteractionComponents(assets.registry());
  registerHumanoidComponents(assets.registry());
  // The pistol is a whole gun: its looks, sounds and firing parts load too.
  engine::registerRenderComponents(assets.registry());
  engine::registerAudioComponents(assets.registry());
  engine::registerDestructionComponents(assets.registry());
  registerWeaponComponents(assets.registry());
  GameObject* pistolT = assets.templateObject("Pistol");
  GameObject* barT = assets.templateObject("LongBar");
  ASSERT_NE(pistolT, nullptr);
  ASSERT_NE(barT, nullptr);
  const Vec3 at{0.2f, 0.015f, 0.55f};
  GameObject& pistol = engine::instantiate(*pistolT, at, Quat::euler(0, 0, 90));
  GameObject& bar = engine::instantiate(*barT, Vec3{-0.6f, 0.05f, 1.2f}, Quat::identity());
  w.world.frame(kH);

  // A flat hand of the same proportions, for the bend angles.
  GameObject& flat = w.world.scene().createObject("Flat");
  flat.transform().setPosition({0, -5, 0});
  buildHandBones(w.world.scene(), HandSide::RightHand, 1.8f, 0, flat.transform());
  auto& flatAnimator = flat.addComponent<engine::Animator>();
  flatAnimator.setAvatar(makeHandAvatar("Hand"));
  const HandRef rest(&flatAnimator, HandSide::RightHand, nullptr, nullptr);
  ASSERT_EQ(rest.fingers.size(), 5u);

  struct Expect {
    GameObject* object;
    size_t zones;
    float middleRoot, thumbRoot;  // degrees, as authored
  };
  for (const Expect& e : {Expect{&pistol, 1, 75, 35}, Expect{&bar, 2, 75, 40}}) {
    SCOPED_TRACE(e.object->name());
    auto* grab = e.object->getComponent<ZovGrabInteractable>();
    ASSERT_NE(grab, nullptr);
    ASSERT_EQ(grab->ikZones.size(), e.zones);
    for (const auto& ref : grab->ikZones) {
      ZovIKZone& z = *ref;
      EXPECT_EQ(z.interactable.get(), grab);
      for (HandRef* src : {&z.leftHandSource, &z.rightHandSource}) {
        ASSERT_TRUE(src->isValid);
        ASSERT_EQ(src->fingers.size(), 5u);
        for (const PhysicsFinger& f : src->fingers) ASSERT_TRUE(f.root && f.mid && f.tip);
      }
      EXPECT_EQ(z.leftHandSource.hand.get(), z.leftIKHandRoot.get());
      EXPECT_EQ(z.rightHandSource.hand.get(), z.rightIKHandRoot.get());
      EXPECT_NEAR(bendFromRest(*z.rightHandSource.fingers[1].root, *rest.fingers[1].root), e.middleRoot, 0.1f);
      EXPECT_NEAR(bendFromRest(*z.rightHandSource.fingers[4].root, *rest.fingers[4].root), e.thumbRoot, 0.1f);
    }
  }

  ZovIKZone& grip = *pistol.getComponent<ZovGrabInteractable>()->ikZones[0];
  const Vec3 gripAt = grip.transform().position();
  w.touchFromAbove(1, Vec3{gripAt.x, at.y + 0.06f, gripAt.z});
  ASSERT_TRUE(grip.hoverRight);
  w.setGrip(1, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return grip.selectedRight; }, 0.3));
  EXPECT_EQ(hands.rightHand.sourceHand, &grip.rightHandSource);
  w.setGrip(1, 0.0f);
  ASSERT_TRUE(w.runUntil([&] { return !grip.selectedRight; }, 0.3));
  EXPECT_EQ(hands.rightHand.sourceHand, nullptr);
}
