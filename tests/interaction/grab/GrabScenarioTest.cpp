// Grab scenarios driven through the scripted XR device: what a player does with the hands and
// what the held object does in return.
#include "GrabWorld.h"

#include <cmath>

using namespace grabtest;

namespace {

constexpr int L = 0;
constexpr int R = 1;

void expectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
  EXPECT_LT((a - b).magnitude(), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                      << ", " << b.y << ", " << b.z << ")";
}

// Records event lists with the physics step they fired in.
struct EventLog {
  std::vector<std::pair<std::string, uint64_t>> entries;
  void watch(engine::World& w, engine::EventList& list, const char* name) {
    list.add([this, &w, name] { entries.emplace_back(name, w.time().physicsStepCount()); });
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const auto& e : entries) n += e.first == name;
    return n;
  }
  uint64_t stepOf(const std::string& name) const {
    for (const auto& e : entries)
      if (e.first == name) return e.second;
    return 0;
  }
};

// Hand centre just above a top face at `top` (world y of the face), inside the 4 cm trigger
// margin and 5 mm clear of the solid collider, so touching does not push the object.
constexpr float kAboveTop = 0.05f;

// Moves a hand onto the top of a 0.2 m box centred at boxPos, keeping that hand's grip.
// Hands come down from 20 cm above the spot, so they never catch on the object's underside.
void touchBoxTop(GrabWorld& w, int side, const Vec3& boxPos) {
  const Vec3 spot = boxPos + Vec3{0, 0.1f + kAboveTop, 0};
  w.move(side, w.toTracking(spot + Vec3{0, 0.2f, 0}), w.hands[side].grip, 0.4);
  w.run(0.4);
  w.move(side, w.toTracking(spot), w.hands[side].grip, 0.3);
  w.run(0.5);
}

// Both hands onto the top of a bar 5 cm thick centred at barPos, `half` m either side.
void touchBarTop(GrabWorld& w, const Vec3& barPos, float half) {
  const Vec3 l = barPos + Vec3{-half, 0.025f + kAboveTop, 0}, r = barPos + Vec3{half, 0.025f + kAboveTop, 0};
  const Vec3 up{0, 0.2f, 0};
  w.moveBoth(w.toTracking(l + up), 0, w.toTracking(r + up), 0, 0.4);
  w.run(0.4);
  w.moveBoth(w.toTracking(l), 0, w.toTracking(r), 0, 0.3);
  w.run(0.5);
}

}  // namespace

TEST(GrabScenario, GripWhileTouchingHoldsFollowsAndReleasesWithEventsInOrder) {
  GrabWorld w;
  const Vec3 at{-0.2f, 0.1f, 0.55f};
  auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, 1.0f);
  EventLog log;
  w.world.frame(kH);  // first updates
  log.watch(w.world, box.grab->OnHoverEnter, "hoverEnter");
  log.watch(w.world, box.grab->OnHoverExit, "hoverExit");
  log.watch(w.world, box.grab->OnSelectEnter, "selectEnter");
  log.watch(w.world, box.grab->OnSelectExit, "selectExit");

  touchBoxTop(w, L, at);
  ASSERT_TRUE(box.grab->leftHandHover);
  EXPECT_EQ(box.grab->leftHandCols, 1);
  EXPECT_FALSE(box.grab->leftGrabbed) << "touching alone does not grab";
  EXPECT_EQ(log.count("hoverEnter"), 1);

  w.device->clearPulses();
  w.setGrip(L, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return box.grab->leftGrabbed; }, 0.3));
  const uint64_t grabStep = w.world.time().physicsStepCount();
  EXPECT_EQ(log.count("selectEnter"), 0) << "OnSelectEnter fires in the step after the grab";
  // Grab pulse on the grabbing side.
  auto pulses = w.pulses(XRHand::Left);
  ASSERT_FALSE(pulses.empty());
  EXPECT_FLOAT_EQ(pulses.front().amplitude, 0.2f);
  EXPECT_FLOAT_EQ(pulses.front().duration, 0.1f);

  // Interactor, trackers and the auxiliary points.
  EXPECT_TRUE(w.interL->taken);
  EXPECT_EQ(w.interL->id, box.object->instanceId());
  EXPECT_EQ(w.interL->zovGrab.get(), box.grab);
  Transform* attach = box.object->transform().find("leftAttach");
  Transform* anim = box.object->transform().find("leftAnimationAttach");
  ASSERT_NE(attach, nullptr);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(box.grab->leftAttach.get(), attach);
  EXPECT_EQ(w.interL->IKTarget.get(), anim);
  EXPECT_TRUE(box.grab->ptLeft->Active);
  EXPECT_EQ(box.grab->ptLeft->TransTarget.get(), w.leftHand);
  EXPECT_EQ(box.grab->ptLeft->Attach.get(), attach);
  EXPECT_FLOAT_EQ(box.grab->ptLeft->PositionProportional, 500.0f);

  w.step();
  EXPECT_EQ(log.count("selectEnter"), 1);
  EXPECT_EQ(log.stepOf("selectEnter"), grabStep + 1);
  EXPECT_TRUE(box.grab->isSelected);
  EXPECT_TRUE(box.grab->isTaken);

  // Lift and carry: the grip point follows the controller.
  w.move(L, {0.1f, 1.2f, 0.5f}, 1.0f, 0.6);
  w.run(1.2);
  EXPECT_TRUE(box.grab->leftGrabbed) << "holding does not need touching";
  expectNear(attach->position(), w.leftHand->position(), 0.05f, "grip point on the controller");
  EXPECT_GT(box.object->transform().position().y, 1.0f);
  EXPECT_GE(log.stepOf("hoverExit"), grabStep) << "hand colliders switch off while holding";
  EXPECT_EQ(box.grab->leftHandCols, 0) << "the count stays balanced when the hand's colliders switch off";

  w.setGrip(L, 0.0f);
  ASSERT_TRUE(w.runUntil([&] { return !box.grab->leftGrabbed; }, 0.3));
  const uint64_t releaseStep = w.world.time().physicsStepCount();
  EXPECT_EQ(log.count("selectExit"), 0);
  w.step();
  EXPECT_EQ(log.count("selectExit"), 1);
  EXPECT_EQ(log.stepOf("selectExit"), releaseStep + 1);
  EXPECT_EQ(log.count("selectEnter"), 1);
  EXPECT_EQ(log.count("hoverEnter"), 1);
}

TEST(GrabScenario, ReleaseRestoresWhatTheGrabChanged) {
  GrabWorld w;
  const Vec3 at{-0.2f, 0.1f, 0.55f};
  auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, 1.0f);
  box.grab->resetCenterOfMass = true;
  w.world.frame(kH);
  w.physics->syncTransforms();
  const Vec3 inertia = box.body->inertiaTensor();
  const Vec3 com = box.body->centerOfMass();
  const int layer = box.object->layer();
  ASSERT_LT(inertia.x, 0.3f) << "a 1 kg, 0.2 m box is below the inertia floor";

  touchBoxTop(w, L, at);
  w.setGrip(L, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return box.grab->leftGrabbed; }, 0.3));
  w.move(L, {0.0f, 1.1f, 0.5f}, 1.0f, 0.4);
  w.run(0.6);
  expectNear(box.body->inertiaTensor(), {0.3f, 0.3f, 0.3f}, 1e-5f, "inertia floored while held");
  expectNear(box.body->worldCenterOfMass(), w.leftHand->position(), 5e-3f, "centre of mass at the controller");
  EXPECT_FALSE(w.leftPhysical->getComponent<engine::SphereCollider>()->enabled());

  w.setGrip(L, 0.0f);
  ASSERT_TRUE(w.runUntil([&] { return !box.grab->leftGrabbed; }, 0.3));
  w.step(2);
  expectNear(box.body->inertiaTensor(), inertia, 1e-5f, "host inertia restored");
  EXPECT_TRUE(box.body->automaticInertiaTensor());
  EXPECT_TRUE(box.body->automaticCenterOfMass());
  expectNear(box.body->centerOfMass(), com, 1e-5f, "host centre of mass restored");
  EXPECT_EQ(box.object->layer(), layer);
  EXPECT_FALSE(box.grab->ptLeft->Active);
  EXPECT_FALSE(box.grab->ptBoth->Active);
  EXPECT_FALSE(box.grab->leftAttach);
  EXPECT_FALSE(box.grab->leftAnimationAttach);
  EXPECT_EQ(box.object->transform().find("leftAttach"), nullptr);
  EXPECT_EQ(box.object->transform().find("leftAnimationAttach"), nullptr);
  EXPECT_FALSE(w.interL->taken);
  EXPECT_EQ(w.interL->id, -1);
  EXPECT_FALSE(w.interL->IKTarget);
  EXPECT_FALSE(w.interL->zovGrab);
  EXPECT_TRUE(w.leftPhysical->getComponent<engine::SphereCollider>()->enabled()) << "hand colliders back";
  EXPECT_FLOAT_EQ(box.grab->justGrabbedCounter, 0.0f);
}

TEST(GrabScenario, HeavyObjectLagsAndPulsesInProportion) {
  struct Case {
    float mass;
    bool lags;
  };
  for (const Case c : {Case{1.0f, false}, Case{25.0f, true}}) {
    SCOPED_TRACE(c.mass);
    GrabWorld w;
    const Vec3 at{-0.2f, 0.1f, 0.55f};
    auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, c.mass);
    w.world.frame(kH);
    touchBoxTop(w, L, at);
    w.setGrip(L, 1.0f);
    ASSERT_TRUE(w.runUntil([&] { return box.grab->leftGrabbed; }, 0.3));
    w.move(L, {-0.2f, 1.1f, 0.5f}, 1.0f, 0.5);
    w.run(1.0);
    w.device->clearPulses();
    w.step();
    const float e = box.grab->ptLeft->PositionError.magnitude();
    const auto pulses = w.pulses(XRHand::Left);
    if (c.lags) {
      EXPECT_GT(e, 0.15f) << "held 25 kg sags below the controller";
      ASSERT_FALSE(pulses.empty());
      // WhileGrabbed reads the error of the tracker's previous step; the sag is steady.
      EXPECT_NEAR(pulses.back().amplitude, (e - 0.15f) * 2.0f, 0.02f);
      EXPECT_FLOAT_EQ(pulses.back().duration, 0.1f);
    } else {
      EXPECT_LT(e, 0.15f);
      EXPECT_TRUE(pulses.empty()) << "a light object held still does not buzz";
    }
  }
}

TEST(GrabScenario, DraggingAgainstAWallBeyondMaxErrorForcesARelease) {
  // The same drag for each hand: the box in front of that hand, the controller pushed through
  // the wall.
  for (const int side : {L, R}) {
    SCOPED_TRACE(side == L ? "left hand" : "right hand");
    const float x = side == L ? -0.2f : 0.2f;
    GrabWorld w;
    const Vec3 at{x, 0.1f, 0.55f};
    auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, 1.0f);
    const GrabHand& held = box.grab->hands[side];
    ZovInteractor* inter = side == L ? w.interL : w.interR;
    w.wall({0, 1.0f, 1.0f}, {4.0f, 2.0f, 0.2f});  // front face at z = 0.9
    w.world.frame(kH);
    touchBoxTop(w, side, at);
    w.setGrip(side, 1.0f);
    ASSERT_TRUE(w.runUntil([&] { return held.grabbed; }, 0.3));
    // Lift, then push the controller 1.5 m through the wall within 0.3 s: the box stops at it.
    w.move(side, {x, 0.8f, 0.5f}, 1.0f, 0.2);
    w.run(0.25);
    w.move(side, {x, 0.8f, 2.6f}, 1.0f, 0.3);
    // The counter before each step: the release must come in the first step that starts with a
    // full second of holding (the error is far beyond maxError by then), not earlier or later.
    float before = box.grab->justGrabbedCounter, atRelease = -1;
    ASSERT_TRUE(w.runUntil(
        [&] {
          if (!held.grabbed) {
            atRelease = before;
            return true;
          }
          before = box.grab->justGrabbedCounter;
          return false;
        },
        2.0));
    EXPECT_GE(atRelease, 1.0f - 1e-4f) << "no forced release in the first second of holding";
    EXPECT_LT(atRelease, 1.0f + kH) << "released in the first step after one second";
    EXPECT_LT(box.object->transform().position().z, 0.9f) << "the box stayed on this side of the wall";
    EXPECT_GT(held.pt->PositionError.magnitude(), box.grab->maxError);
    EXPECT_FALSE(held.forcedExit) << "the request was consumed by the release";
    EXPECT_FALSE(inter->taken);
    EXPECT_FALSE(box.grab->hands[1 - side].grabbed) << "the other hand never held it";
    // The grip is still pressed: the box is not grabbed again while the hand is away from it.
    w.run(0.3);
    EXPECT_FALSE(held.grabbed);
  }
}

TEST(GrabScenario, TheOtherHandCannotTakeAOneHandedObjectUntilItIsLetGo) {
  GrabWorld w;
  const Vec3 at{0.0f, 0.1f, 0.55f};
  auto box = w.box("Box", at, {0.3f, 0.2f, 0.2f}, 1.0f);
  w.world.frame(kH);
  w.moveBoth(w.toTracking(at + Vec3{-0.08f, 0.1f + kAboveTop, 0}), 0, w.toTracking(at + Vec3{0.08f, 0.1f + kAboveTop, 0}), 0, 0.5);
  w.run(0.7);
  ASSERT_TRUE(box.grab->leftHandHover && box.grab->rightHandHover);
  w.setGrip(L, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return box.grab->isTaken; }, 0.3));
  w.setGrip(R, 1.0f);
  w.run(0.2);
  EXPECT_FALSE(box.grab->rightGrabbed) << "taken: the right hand's grab condition fails";
  EXPECT_FALSE(w.interR->taken);
  w.setGrip(L, 0.0f);
  w.setGrip(R, 0.0f);
  w.run(0.3);
  // Right hand opens and closes on the now free box (it still touches: its colliders stayed on).
  ASSERT_TRUE(box.grab->rightHandHover);
  w.setGrip(R, 1.0f);
  EXPECT_TRUE(w.runUntil([&] { return box.grab->rightGrabbed; }, 0.3));
  EXPECT_NE(box.object->transform().find("RightAttach"), nullptr) << "capital R";
}

TEST(GrabScenario, HotRuleSqueezedEmptyHandCannotGrabUntilItOpens) {
  struct Case {
    const char* name;
    float gripBeforeTouch;  // held while the hand travels to the box (0.5 s)
    float gripAtTouch;      // then set while touching
    bool grabs;
  };
  const Case cases[] = {
      {"open then squeeze", 0.0f, 1.0f, true},
      {"squeezed past 0.9 in the air stays squeezed", 1.0f, 1.0f, false},
      {"squeezed in the air, relaxed to 0.8 (still pressed)", 1.0f, 0.8f, true},
      {"half-closed 0.8 in the air is still hot", 0.8f, 0.8f, true},
      {"0.7 exactly is not pressed", 0.0f, 0.7f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrabWorld w;
    const Vec3 at{-0.2f, 0.1f, 0.55f};
    auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, 1.0f);
    w.world.frame(kH);
    w.setGrip(L, c.gripBeforeTouch);
    w.run(0.2);
    touchBoxTop(w, L, at);
    w.setGrip(L, c.gripAtTouch);
    w.run(0.3);
    EXPECT_EQ(box.grab->leftGrabbed, c.grabs);
  }
}

TEST(GrabScenario, TwoHandsOnTheBarShareTheRotationAboutTheirCommonAxis) {
  GrabWorld w;
  const Vec3 at{0.0f, 0.9f, 0.5f};
  auto bar = w.box("LongBar", at, {1.2f, 0.05f, 0.05f}, 2.0f);
  bar.grab->twoHandGrab = true;
  bar.body->setUseGravity(false);
  w.world.frame(kH);
  touchBarTop(w, at, 0.4f);
  ASSERT_TRUE(bar.grab->leftHandHover && bar.grab->rightHandHover);
  w.setGrip(L, 1.0f);
  w.setGrip(R, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return bar.grab->leftGrabbed && bar.grab->rightGrabbed; }, 0.3));
  w.step(2);
  Transform* ita = bar.object->transform().find("ignoreTransformAxis");
  Transform* tha = bar.object->transform().find("twoHandAxis");
  ASSERT_NE(ita, nullptr);
  ASSERT_NE(tha, nullptr);
  EXPECT_TRUE(bar.grab->ptBoth->Active);
  EXPECT_EQ(bar.grab->ptBoth->Attach.get(), ita);
  EXPECT_EQ(bar.grab->ptBoth->TransTarget.get(), tha);
  EXPECT_EQ(bar.grab->ptLeft->ignoreTransformAxis.get(), ita);
  EXPECT_EQ(bar.grab->ptRight->ignoreTransformAxis.get(), ita);

  // Tilt the hands: right up 0.3 m, left down 0.3 m (about 37 degrees), then hold still.
  const Vec3 l = w.hands[L].pos, r = w.hands[R].pos;
  w.moveBoth(l + Vec3{0, -0.3f, 0}, 1.0f, r + Vec3{0, 0.3f, 0}, 1.0f, 0.6);
  w.run(1.6);
  const Vec3 hands = (w.rightHand->position() - w.leftHand->position()).normalized();
  const Vec3 barAxis = bar.object->transform().right();
  EXPECT_GT(engine::dot(hands, barAxis), 0.995f) << "the bar lines up with the hands";
  const Vec3 axisZ = ita->forward();
  const Vec3 grips = (bar.grab->rightAttach->position() - bar.grab->leftAttach->position()).normalized();
  EXPECT_GT(engine::dot(axisZ, grips), 0.9999f) << "ignoreTransformAxis runs from the left to the right grip";
  EXPECT_GT(engine::dot(tha->forward(), hands), 0.9999f) << "twoHandAxis runs from the left to the right controller";
  EXPECT_LT(bar.body->angularVelocity().magnitude(), 0.2f) << "settled, not spinning";

  // Let go with the right: next step the axes are gone and the left tracker has all three axes.
  w.setGrip(R, 0.0f);
  ASSERT_TRUE(w.runUntil([&] { return !bar.grab->rightGrabbed; }, 0.3));
  w.step();
  EXPECT_FALSE(bar.grab->ignoreTransformAxis);
  EXPECT_FALSE(bar.grab->twoHandAxis);
  EXPECT_FALSE(bar.grab->ptBoth->Active);
  EXPECT_FALSE(bar.grab->ptLeft->ignoreTransformAxis);
  w.step();
  EXPECT_EQ(bar.object->transform().find("ignoreTransformAxis"), nullptr);
  EXPECT_EQ(bar.object->transform().find("twoHandAxis"), nullptr);
  EXPECT_TRUE(bar.grab->leftGrabbed);
}

TEST(GrabScenario, HoldingTheFixedBarAndPullingDownLiftsTheRig) {
  GrabWorld w(40.0f);
  const Vec3 at{0.0f, 1.7f, 0.45f};
  auto bar = w.box("ClimbBar", at, {1.0f, 0.05f, 0.05f}, 5.0f, 1500, 80);
  bar.body->setIsKinematic(true);
  bar.grab->climbable = true;
  bar.grab->twoHandGrab = true;
  bar.grab->climbableFactor = 2.0f;
  w.world.frame(kH);
  w.run(0.5);  // the rig settles on the floor
  const float startY = w.player->transform().position().y;

  touchBarTop(w, at, 0.2f);
  w.setGrip(L, 1.0f);
  w.setGrip(R, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return bar.grab->leftGrabbed && bar.grab->rightGrabbed; }, 0.3));
  const Vec3 barPos = bar.object->transform().position();

  // Pull both controllers down by 0.5 m in tracking space.
  w.moveBoth(w.hands[L].pos + Vec3{0, -0.5f, 0}, 1.0f, w.hands[R].pos + Vec3{0, -0.5f, 0}, 1.0f, 0.5);
  w.run(1.0);
  const float lifted = w.player->transform().position().y - startY;
  EXPECT_GT(lifted, 0.25f) << "the rig rises towards the bar";
  expectNear(bar.object->transform().position(), barPos, 1e-4f, "the fixed bar does not move");
  EXPECT_TRUE(bar.grab->leftGrabbed && bar.grab->rightGrabbed) << "climbing is not a forced release";

  // Letting go drops the rig back to the floor.
  w.setGrip(L, 0.0f);
  w.setGrip(R, 0.0f);
  w.run(1.5);
  EXPECT_LT(w.player->transform().position().y - startY, 0.05f);
}

TEST(GrabScenario, DisablingOrDestroyingAHeldObjectFreesTheHands) {
  for (int destroy = 0; destroy < 2; ++destroy) {
    SCOPED_TRACE(destroy ? "destroy" : "disable");
    GrabWorld w;
    const Vec3 at{0.0f, 0.9f, 0.5f};
    auto bar = w.box("LongBar", at, {1.2f, 0.05f, 0.05f}, 2.0f);
    bar.grab->twoHandGrab = true;
    bar.body->setUseGravity(false);
    w.world.frame(kH);
    touchBarTop(w, at, 0.4f);
    w.setGrip(L, 1.0f);
    w.setGrip(R, 1.0f);
    ASSERT_TRUE(w.runUntil([&] { return bar.grab->leftGrabbed && bar.grab->rightGrabbed; }, 0.3));
    w.step(2);
    if (destroy) {
      w.world.scene().destroy(bar.object);
      EXPECT_TRUE(w.interL->taken) << "deferred destroy: still held until the end of the frame";
      w.step();
    } else {
      bar.grab->setEnabled(false);
      EXPECT_FALSE(bar.grab->leftGrabbed) << "released in that call";
      EXPECT_FALSE(bar.grab->rightGrabbed);
      EXPECT_FALSE(bar.grab->ptBoth->Active) << "no stale two-hand tracking";
    }
    for (ZovInteractor* inter : {w.interL, w.interR}) {
      EXPECT_FALSE(inter->taken);
      EXPECT_EQ(inter->id, -1);
      EXPECT_FALSE(inter->IKTarget);
      EXPECT_FALSE(inter->zovGrab);
    }
    w.step();
    EXPECT_TRUE(w.leftPhysical->getComponent<engine::SphereCollider>()->enabled());
  }
}

TEST(GrabScenario, AHandDestroyedWhileHoldingLetsGo) {
  GrabWorld w;
  const Vec3 at{-0.2f, 0.1f, 0.55f};
  auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, 1.0f);
  w.world.frame(kH);
  touchBoxTop(w, L, at);
  w.setGrip(L, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return box.grab->leftGrabbed; }, 0.3));
  w.world.scene().destroyImmediate(w.leftPhysical);
  w.step();
  EXPECT_FALSE(box.grab->leftGrabbed);
  EXPECT_FALSE(box.grab->ptLeft->Active);
  EXPECT_FALSE(box.grab->leftAttach);
  w.step();
  EXPECT_FALSE(box.grab->isSelected);
}

TEST(GrabScenario, ReleaseKeepsDesignerSetMassPropertiesOfTheBody) {
  GrabWorld w;
  const Vec3 at{-0.2f, 0.1f, 0.55f};
  auto box = w.box("Box", at, {0.2f, 0.2f, 0.2f}, 1.0f);
  box.grab->resetCenterOfMass = true;
  box.body->setInertiaTensor({0.05f, 0.02f, 0.05f});
  box.body->setCenterOfMass({0, -0.05f, 0});
  w.world.frame(kH);
  touchBoxTop(w, L, at);
  w.setGrip(L, 1.0f);
  ASSERT_TRUE(w.runUntil([&] { return box.grab->leftGrabbed; }, 0.3));
  w.run(0.3);
  EXPECT_NEAR(box.body->inertiaTensor().y, 0.3f, 1e-6f);
  w.setGrip(L, 0.0f);
  ASSERT_TRUE(w.runUntil([&] { return !box.grab->leftGrabbed; }, 0.3));
  w.step();
  EXPECT_FALSE(box.body->automaticInertiaTensor());
  EXPECT_LT((box.body->inertiaTensor() - Vec3{0.05f, 0.02f, 0.05f}).magnitude(), 1e-6f);
  EXPECT_FALSE(box.body->automaticCenterOfMass());
  EXPECT_LT((box.body->centerOfMass() - Vec3{0, -0.05f, 0}).magnitude(), 1e-6f);
}

TEST(GrabScenario, TwoHandsShareTheRollAboutTheGripLine) {
  struct Case {
    float leftRoll, rightRoll;  // degrees about the bar's axis (world x)
    float expectedRoll;
  };
  // Each hand keeps half of its torque about the grip line, so the bar settles where the two
  // halves cancel: both hands rolled 60 gives 60, one hand alone gives the mean, 30.
  for (const Case c : {Case{60, 60, 60}, Case{0, 60, 30}, Case{-40, 0, -20}}) {
    SCOPED_TRACE(c.rightRoll);
    GrabWorld w;
    const Vec3 at{0.0f, 0.9f, 0.5f};
    auto bar = w.box("LongBar", at, {1.2f, 0.05f, 0.05f}, 2.0f);
    bar.grab->twoHandGrab = true;
    bar.body->setUseGravity(false);
    w.world.frame(kH);
    touchBarTop(w, at, 0.4f);
    w.setGrip(L, 1.0f);
    w.setGrip(R, 1.0f);
    ASSERT_TRUE(w.runUntil([&] { return bar.grab->leftGrabbed && bar.grab->rightGrabbed; }, 0.3));
    w.keyAt(w.now());
    w.hands[L].rot = Quat::angleAxis(c.leftRoll, Vec3::right());
    w.hands[R].rot = Quat::angleAxis(c.rightRoll, Vec3::right());
    w.keyAt(w.now() + 0.5);
    w.run(3.0);
    const Vec3 up = bar.object->transform().up();
    const float roll = std::atan2(up.z, up.y) * 180.0f / 3.14159265f;
    EXPECT_NEAR(roll, c.expectedRoll, 4.0f);
    EXPECT_GT(std::abs(bar.object->transform().right().x), 0.99f) << "the bar stays along the hands";
  }
}
