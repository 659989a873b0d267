// The grabbable's rules one at a time, as tables: hover counting, the inertia floor, the
// climbing threshold, the two-hand axes' look rotation, the centre of mass and forced grabs.
// Held states are set up directly on the component where a scripted hand would only add noise.
#include "GrabWorld.h"
#include "interaction/ControllerAlignedGrip.h"
#include "interaction/ZovIKZone.h"
#include "player/VRRig.h"

#include <cmath>

using namespace grabtest;

namespace {

bool finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

}  // namespace

TEST(GrabRules, HoverCountsPerHandWithOneEventPerHandThatStartsOrStopsTouching) {
  // '+L' / '-L': a left-hand collider enters / exits; 'x' an unrelated collider.
  struct Case {
    const char* name;
    std::vector<std::string> ops;
    int enters, exits, leftCols, rightCols;
    bool leftHover, rightHover;
  };
  const Case cases[] = {
      {"one collider in and out", {"+L1", "-L1"}, 1, 1, 0, 0, false, false},
      {"two colliders of one hand leave one at a time", {"+L1", "+L2", "-L1"}, 1, 0, 1, 0, true, false},
      {"... and the second", {"+L1", "+L2", "-L1", "-L2"}, 1, 1, 0, 0, false, false},
      {"both hands: one enter each", {"+L1", "+R1"}, 2, 0, 1, 1, true, true},
      {"unmatched exit clamps at zero", {"-R1", "+R1"}, 1, 0, 0, 1, false, true},
      {"unrelated colliders do nothing", {"+X", "-X"}, 0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::World world;
    engine::Scene& s = world.scene();
    GameObject& g = s.createObject("Box");
    auto& grab = g.addComponent<ZovGrabInteractable>();
    std::map<std::string, engine::Collider*> cols;
    for (const char* name : {"L1", "L2", "R1", "X"}) {
      GameObject& h = s.createObject(name);
      h.setTag(name[0] == 'L' ? "LeftHandPhysical" : name[0] == 'R' ? "RightHandPhysical" : "Untagged");
      cols[name] = &h.addComponent<engine::SphereCollider>();
    }
    int enters = 0, exits = 0;
    grab.OnHoverEnter.add([&] { ++enters; });
    grab.OnHoverExit.add([&] { ++exits; });
    for (const std::string& op : c.ops) {
      engine::Collider& col = *cols[op.substr(1)];
      if (op[0] == '+')
        grab.onTriggerEnter(col);
      else
        grab.onTriggerExit(col);
    }
    EXPECT_EQ(enters, c.enters);
    EXPECT_EQ(exits, c.exits);
    EXPECT_EQ(grab.leftHandCols, c.leftCols);
    EXPECT_EQ(grab.rightHandCols, c.rightCols);
    EXPECT_EQ(grab.leftHandHover, c.leftHover);
    EXPECT_EQ(grab.rightHandHover, c.rightHover);
  }
}

TEST(GrabRules, HandCollidersDestroyedInsideTheVolumeLeaveTheCountBalanced) {
  GrabWorld w;
  auto box = w.box("Box", {-0.2f, 0.1f, 0.55f}, {0.2f, 0.2f, 0.2f}, 1.0f);
  w.world.frame(kH);
  w.move(0, w.toTracking({-0.2f, 0.25f, 0.55f}), 0.0f, 0.5);
  w.run(0.7);
  ASSERT_EQ(box.grab->leftHandCols, 1);
  w.world.scene().destroyImmediate(w.leftPhysical->getComponent<engine::SphereCollider>());
  w.step();
  EXPECT_EQ(box.grab->leftHandCols, 0);
  EXPECT_FALSE(box.grab->leftHandHover);
}

TEST(GrabRules, InertiaWhileHeldIsFlooredAtPointThree) {
  struct Case {
    Vec3 tensor;     // the grabbable's field
    Vec3 bodyOwn;    // the body's tensor before the step
    Vec3 expected;
  };
  const Case cases[] = {
      {{0.1f, 0.1f, 0.1f}, {1, 1, 1}, {0.3f, 0.3f, 0.3f}},        // |t| = 0.17: floor
      {{1, 2, 3}, {0.01f, 0.01f, 0.01f}, {1, 2, 3}},              // |t| > 0.3: taken as is
      {{0.2f, 0.2f, 0.2f}, {1, 1, 1}, {0.2f, 0.2f, 0.2f}},        // |t| = 0.35 > 0.3, although each < 0.3
      {{}, {0.5f, 0.2f, 0.5f}, {0.3f, 0.3f, 0.3f}},               // one axis low: all three set
      {{}, {0.5f, 0.4f, 0.5f}, {0.5f, 0.4f, 0.5f}},               // all at or above: left alone
  };
  for (const Case& c : cases) {
    GrabWorld w;
    auto box = w.box("Box", {0, 0.1f, 1.0f}, {0.2f, 0.2f, 0.2f}, 1.0f);
    w.world.frame(kH);
    box.grab->tensor = c.tensor;
    box.body->setInertiaTensor(c.bodyOwn);
    box.grab->leftGrabbed = true;
    box.grab->WhileGrabbed();
    const Vec3 got = box.body->inertiaTensor();
    EXPECT_NEAR(got.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(got.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(got.z, c.expected.z, 1e-6f);
  }
}

TEST(GrabRules, ClimbingPushesTheRigWithTheFullForceOnlyAboveTheThreshold) {
  struct Case {
    float trackerForce;  // N, downward pull on the grip point
    float expectedUp;    // N on the rig
  };
  // minRetractionForce 100, climbableFactor 2: threshold 200 N, push = force * 2.
  const Case cases[] = {{150, 0}, {199, 0}, {250, 500}, {400, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trackerForce);
    GrabWorld w(10.0f);
    w.playerBody->setUseGravity(false);
    auto bar = w.box("ClimbBar", {0, 1.8f, 0.5f}, {1, 0.05f, 0.05f}, 1.0f);
    bar.body->setIsKinematic(true);
    w.world.frame(kH);
    bar.grab->climbable = true;
    bar.grab->minRetractionForce = 100;
    bar.grab->climbableFactor = 2;
    bar.grab->leftGrabbed = true;
    bar.grab->ptLeft->Force = {0, -c.trackerForce, 0};
    bar.grab->WhileGrabbed();  // outside a step: the force goes into the next step
    bar.grab->setEnabled(false);
    const float v0 = w.playerBody->velocity().y;
    w.step();
    const float dv = w.playerBody->velocity().y - v0;
    EXPECT_NEAR(dv, c.expectedUp * kH / 10.0f, 1e-3f);
  }
}

TEST(GrabRules, TwoHandAxesLookAlongTheGripAndHandLinesWithDefinedFallbacks) {
  struct Case {
    const char* name;
    Vec3 leftGrip, rightGrip;  // world
    Vec3 expectForward;        // of ignoreTransformAxis; zero: keep the previous rotation
  };
  const Case cases[] = {
      {"horizontal", {-0.3f, 1, 0.5f}, {0.3f, 1, 0.5f}, {1, 0, 0}},
      {"vertical line", {0, 0.8f, 0.5f}, {0, 1.2f, 0.5f}, {0, 1, 0}},
      {"vertical downwards", {0, 1.2f, 0.5f}, {0, 0.8f, 0.5f}, {0, -1, 0}},
      {"coincident points", {0, 1, 0.5f}, {0, 1, 0.5f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrabWorld w;
    auto bar = w.box("LongBar", {0, 1, 0.5f}, {1.2f, 0.05f, 0.05f}, 1.0f);
    bar.body->setUseGravity(false);
    w.world.frame(kH);
    engine::Scene& s = w.world.scene();
    GameObject& lg = s.createObject("lg", &bar.object->transform());
    GameObject& rg = s.createObject("rg", &bar.object->transform());
    lg.transform().setPosition(c.leftGrip);
    rg.transform().setPosition(c.rightGrip);
    bar.grab->leftAttach = &lg.transform();
    bar.grab->rightAttach = &rg.transform();
    bar.grab->leftGrabbed = bar.grab->rightGrabbed = true;
    const Quat before = bar.object->transform().rotation();
    bar.grab->WhileGrabbed();
    Transform* ita = bar.grab->ignoreTransformAxis.get();
    ASSERT_NE(ita, nullptr);
    EXPECT_TRUE(finite(ita->rotation()));
    EXPECT_NEAR(ita->position().x, c.leftGrip.x, 1e-5f);
    EXPECT_NEAR(ita->position().y, c.leftGrip.y, 1e-5f);
    if (c.expectForward == Vec3{}) {
      EXPECT_LT(Quat::angle(ita->rotation(), before), 1e-3f) << "no direction: rotation kept";
    } else {
      EXPECT_GT(engine::dot(ita->forward(), c.expectForward), 0.9999f);
    }
    ASSERT_TRUE(bar.grab->twoHandAxis);
    EXPECT_TRUE(finite(bar.grab->twoHandAxis->rotation()));
  }
}

TEST(GrabRules, ResetCenterOfMassSitsAtTheControllersNotTheGrips) {
  struct Case {
    bool left, right;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    GrabWorld w;
    auto bar = w.box("LongBar", {0, 1, 0.5f}, {1.2f, 0.05f, 0.05f}, 1.0f);
    bar.body->setUseGravity(false);
    bar.object->transform().setRotation(Quat::euler(0, 30, 0));
    w.world.frame(kH);
    bar.grab->resetCenterOfMass = true;
    bar.grab->leftGrabbed = c.left;
    bar.grab->rightGrabbed = c.right;
    const Vec3 lh = w.leftHand->position(), rh = w.rightHand->position();
    bar.grab->WhileGrabbed();
    const Vec3 want = c.left && c.right ? (lh + rh) * 0.5f : c.left ? lh : rh;
    EXPECT_LT((bar.body->worldCenterOfMass() - want).magnitude(), 1e-4f) << c.left << c.right;
  }
}

TEST(GrabRules, ReleaseRestoresCentreOfMassAndInertiaEachByItsOwnKind) {
  // Before the grab each of the two is the host's automatic value or a designer's; holding
  // moves both (centre of mass to the controller, inertia floored at 0.3). In the step after
  // the last hand lets go each comes back by its own kind: automatic ones recomputed, designer
  // ones as they were set.
  struct Case {
    bool designerCenter, designerInertia;
  };
  const Vec3 designerCenter{0.03f, -0.02f, 0.04f};
  const Vec3 designerInertia{0.01f, 0.02f, 0.05f};
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.designerCenter ? "designer" : "automatic") + " centre, " +
                 (c.designerInertia ? "designer" : "automatic") + " inertia");
    GrabWorld w;
    auto box = w.box("Box", {0.5f, 0.1f, 1.0f}, {0.2f, 0.2f, 0.2f}, 1.0f);
    w.world.frame(kH);
    const Vec3 autoCenter = box.body->centerOfMass(), autoInertia = box.body->inertiaTensor();
    if (c.designerCenter) box.body->setCenterOfMass(designerCenter);
    if (c.designerInertia) box.body->setInertiaTensor(designerInertia);
    const Vec3 wantCenter = c.designerCenter ? designerCenter : autoCenter;
    const Vec3 wantInertia = c.designerInertia ? designerInertia : autoInertia;

    box.grab->resetCenterOfMass = true;
    box.grab->leftGrabbed = true;  // held for one step: the grip is open, so that step lets go
    w.step();
    ASSERT_FALSE(box.grab->leftGrabbed);
    ASSERT_GT((box.body->centerOfMass() - wantCenter).magnitude(), 0.5f) << "held: centre at the controller";
    ASSERT_GT((box.body->inertiaTensor() - wantInertia).magnitude(), 0.1f) << "held: inertia floored";

    w.step();  // selection end
    EXPECT_LT((box.body->centerOfMass() - wantCenter).magnitude(), 1e-5f);
    EXPECT_LT((box.body->inertiaTensor() - wantInertia).magnitude(), 1e-6f);
    EXPECT_EQ(box.body->automaticCenterOfMass(), !c.designerCenter);
    EXPECT_EQ(box.body->automaticInertiaTensor(), !c.designerInertia);
  }
}

TEST(GrabRules, ForcedGrabNeedsTheForceGrabZoneAndServesTheNamedHand) {
  GrabWorld w;
  auto box = w.box("Box", {0.5f, 0.1f, 1.5f}, {0.2f, 0.2f, 0.2f}, 1.0f);
  GameObject& zoneObj = w.world.scene().createObject("Zone", &box.object->transform());
  auto& zone = zoneObj.addComponent<ZovIKZone>();
  GameObject& root = w.world.scene().createObject("LeftRoot", &zoneObj.transform());
  root.transform().setLocalPositionAndRotation({0.05f, 0.1f, 0}, Quat::euler(0, 0, 90));
  zone.leftIKHandRoot = &root.transform();
  w.world.frame(kH);
  ASSERT_EQ(box.grab->ikZones.size(), 1u);
  EXPECT_EQ(zone.interactable.get(), box.grab);
  EXPECT_TRUE(box.grab->ikZoneInUse);

  w.setGrip(0, 1.0f);  // the grip is pressed (in the air, far from the box)
  w.run(0.2);
  box.grab->forcedLeft = true;
  w.step(2);
  EXPECT_FALSE(box.grab->leftGrabbed) << "no forceGrabIKZone: nothing happens";
  EXPECT_TRUE(box.grab->forcedLeft) << "the request stays pending";

  box.grab->forceGrabIKZone = &zone;
  w.step();
  ASSERT_TRUE(box.grab->leftGrabbed);
  EXPECT_FALSE(box.grab->forcedLeft);
  EXPECT_TRUE(zone.selectedLeft);
  EXPECT_TRUE(zone.ikZoneTaken);
  EXPECT_EQ(box.grab->activeIKZoneLeft.get(), &zone);
  // Animation and grip points on the zone's hand root (no avatar rig: no attach offset).
  EXPECT_LT((box.grab->leftAnimationAttach->position() - root.transform().position()).magnitude(), 1e-5f);
  EXPECT_LT((box.grab->leftAttach->position() - root.transform().position()).magnitude(), 1e-5f);
  EXPECT_LT(Quat::angle(box.grab->leftAttach->rotation(), root.transform().rotation()), 1e-2f);
  w.step(3);
  EXPECT_TRUE(box.grab->leftGrabbed) << "held while the grip stays pressed";

  w.setGrip(0, 0.0f);
  ASSERT_TRUE(w.runUntil([&] { return !box.grab->leftGrabbed; }, 0.2));
  EXPECT_FALSE(zone.selectedLeft) << "the zone is told about the release";
  EXPECT_FALSE(zone.ikZoneTaken);
  EXPECT_FALSE(box.grab->activeIKZoneLeft);
}

TEST(GrabRules, ConnectedGrabbablesSeeTheOtherObjectsGripPoints) {
  GrabWorld w;
  auto a = w.box("Gun", {-0.2f, 0.1f, 0.55f}, {0.2f, 0.2f, 0.2f}, 1.0f);
  auto b = w.box("ForeGrip", {0.6f, 0.1f, 0.55f}, {0.1f, 0.1f, 0.1f}, 0.5f);
  a.grab->connectGrabInteractables.emplace_back(b.grab);
  w.world.frame(kH);
  w.move(0, w.toTracking({-0.2f, 0.25f, 0.55f}), 0.0f, 0.5);
  w.run(0.7);
  w.setGrip(0, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return a.grab->leftGrabbed; }, 0.3));
  EXPECT_TRUE(b.grab->foreignLeftGrabbed);
  EXPECT_EQ(b.grab->foreignLeftAttach.get(), a.grab->leftAttach.get());
  w.setGrip(0, 0.0f);
  ASSERT_TRUE(w.runUntil([&] { return !a.grab->leftGrabbed; }, 0.3));
  EXPECT_FALSE(b.grab->foreignLeftGrabbed);
  EXPECT_FALSE(b.grab->foreignLeftAttach);
}

namespace {
// Stands in for the firearm component (a library above this one): only the tag it carries matters.
class Gun final : public engine::Component, public ControllerAlignedGrip {
  ZOV_COMPONENT(Gun)
};
}  // namespace

TEST(GrabRules, ZoneGripPlacesTheControllerWhereTheAvatarHandLiesInThePose) {
  // H: the zone's posed left hand root; A: the avatar's controller-to-hand attach offset.
  // The grip point is H * inverse(A): position H.pos - (H.rot * inv(A.rot)) * A.pos.
  for (int gun = 0; gun < 2; ++gun) {
    SCOPED_TRACE(gun ? "with Gun" : "plain");
    GrabWorld w;
    auto box = w.box("Box", {0.5f, 0.1f, 1.5f}, {0.2f, 0.2f, 0.2f}, 1.0f);
    box.object->transform().setRotation(Quat::euler(0, 20, 0));
    if (gun) box.object->addComponent<Gun>();
    engine::Scene& s = w.world.scene();
    GameObject& zoneObj = s.createObject("Zone", &box.object->transform());
    auto& zone = zoneObj.addComponent<ZovIKZone>();
    GameObject& root = s.createObject("LeftRoot", &zoneObj.transform());
    root.transform().setLocalPositionAndRotation({0.05f, 0.1f, 0}, Quat::euler(0, 0, 90));
    zone.leftIKHandRoot = &root.transform();
    GameObject& avatar = s.createObject("Avatar");
    auto& vrRig = avatar.addComponent<VRRig>();
    GameObject& attach = s.createObject("LeftAttachOffset", &avatar.transform());
    const Vec3 aPos{0.01f, -0.03f, -0.08f};
    const Quat aRot = Quat::euler(10, 0, -5);
    attach.transform().setLocalPositionAndRotation(aPos, aRot);
    vrRig.leftHand.hand.attach = &attach.transform();
    zone.animationRig = &vrRig;
    box.grab->forceGrabIKZone = &zone;
    w.world.frame(kH);
    w.setGrip(0, 1.0f);
    w.run(0.2);
    box.grab->forcedLeft = true;
    w.step();
    ASSERT_TRUE(box.grab->leftGrabbed);
    const Transform& h = root.transform();
    const Quat rot = h.rotation() * aRot.inverse();
    const Vec3 pos = h.position() - rot * aPos;
    Transform* grip = box.grab->leftAttach.get();
    ASSERT_NE(grip, nullptr);
    // Read right after the grab step's solver moved the body a little: compare in the body frame.
    const Transform& b = box.object->transform();
    EXPECT_LT((grip->localPosition() - b.inverseTransformPoint(pos)).magnitude(), 1e-3f);
    const Quat want = gun ? b.rotation() : rot;
    EXPECT_LT(Quat::angle(grip->rotation(), want), 0.5f);
    EXPECT_LT((box.grab->leftAnimationAttach->position() - h.position()).magnitude(), 1e-3f);
  }
}
