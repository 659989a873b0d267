// Distance manipulation through the scripted device: what the ray finds, how a floating object
// follows the controller and is reeled in, and what a release gives back to the body.
#include "RayWorld.h"

#include "engine/scene/Scene.h"

#include <cmath>

using namespace raytest;

namespace {

int trackersOn(const GameObject& g) {
  int n = 0;
  for (const auto& c : g.components())
    if (dynamic_cast<const PositionTracker*>(c.get())) ++n;
  return n;
}

}  // namespace

TEST(RayInteractor, RayFindsOnlyDistanceGrabbableObjectsWithinItsBand) {
  struct Case {
    const char* name;
    float distance;        // m ahead of the controller (box centre; its face is 0.1 m nearer)
    bool grabbable;        // the box carries a grabbable
    bool forceGrabbable;   // ... distance-grabbable
    bool childCollider;    // the solid collider sits on a child object
    bool parentGrabbable;  // a distance-grabbable parent above a grabbable that is not
    bool maskedOut;        // the box's layer is not in the ray's mask
    bool found;
  };
  const Case cases[] = {
      {"in band", 1.5f, true, true, false, false, false, true},
      {"nearer than minDistance", 0.45f, true, true, false, false, false, false},
      {"beyond maxDistance", 3.3f, true, true, false, false, false, false},
      {"not forceGrabbable", 1.5f, true, false, false, false, false, false},
      {"no grabbable", 1.5f, false, false, false, false, false, false},
      {"child collider of a grabbable", 1.5f, true, true, true, false, false, true},
      {"walks past a grabbable that is not forceGrabbable", 1.5f, true, false, true, true, false, true},
      {"layer masked out", 1.5f, true, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RayWorld w;
    ZovRayInteractor& ray = w.addRay();
    auto& line = *w.rightHand->gameObject().getComponent<engine::LineRenderer>();
    const Vec3 at = w.rightHand->position() + Vec3{0, 0, c.distance};
    engine::Scene& s = w.world.scene();
    GameObject& root = s.createObject("Target");
    root.transform().setPosition(at);
    GameObject* solid = &root;
    if (c.childCollider) {
      solid = &s.createObject("Part", &root.transform());
      solid->transform().setLocalPosition({});
    }
    solid->addComponent<engine::BoxCollider>().setSize({0.2f, 0.2f, 0.2f});
    if (c.maskedOut) solid->setLayer(kHandLayer);
    auto& body = root.addComponent<Rigidbody>();
    body.setUseGravity(false);
    ZovGrabInteractable* expected = nullptr;
    if (c.grabbable) {
      auto& g = (c.parentGrabbable ? *solid : root).addComponent<ZovGrabInteractable>();
      g.forceGrabbable = c.forceGrabbable;
      expected = &g;
    }
    if (c.parentGrabbable) expected = &root.addComponent<ZovGrabInteractable>();
    w.frames(3);
    EXPECT_EQ(ray.grabInteractableFound, c.found);
    EXPECT_EQ(ray.zovGrab.get(), c.found ? expected : nullptr);
    EXPECT_EQ(line.positionCount(), c.found ? ray.lineRenderCount : 0);
    if (c.found) {
      // The line starts at the controller and ends one step short of the hit point, on the
      // curve bulging along the controller's forward axis.
      EXPECT_LT((line.getPosition(0) - w.rightHand->position()).magnitude(), 1e-5f);
      const Vec3 last = line.getPosition(ray.lineRenderCount - 1);
      EXPECT_LT((last - ray.hitPoint).magnitude(), 0.12f * c.distance);
      EXPECT_NEAR(ray.hitPoint.z, at.z - 0.1f, 0.02f);
    }
    // Gripping selects only what was found.
    w.setGrip(1, 1.0f);
    w.frames(3);
    EXPECT_EQ(ray.forceGrabbed, c.found);
    EXPECT_EQ(static_cast<bool>(ray.rigid), c.found);
  }
}

TEST(RayInteractor, CurvePointsFollowTheBezierFromTheController) {
  RayWorld w;
  ZovRayInteractor& ray = w.addRay();
  w.frames(1);
  const Vec3 o = w.rightHand->position();
  const Vec3 f = w.rightHand->forward();
  const Vec3 target = o + Vec3{1.0f, 0.5f, 2.0f};
  const float L = (target - o).magnitude();
  for (int i : {0, 5, 12, 24, 25}) {
    SCOPED_TRACE(i);
    const float t = i / 25.0f;
    // B(t) = (1-t)^2 o + 2t(1-t) (o + f L/2) + t^2 target.
    const Vec3 control = o + f * (L * 0.5f);
    const Vec3 expected = o * ((1 - t) * (1 - t)) + control * (2 * t * (1 - t)) + target * (t * t);
    EXPECT_LT((ray.CalculatePointOnCurve(o, target, i, 25) - expected).magnitude(), 1e-5f);
  }
}

TEST(RayInteractor, FloatingObjectKeepsItsOffsetAndReleaseGivesTheBodyBack) {
  struct Case {
    const char* name;
    bool gravity;
  };
  for (const Case& c : {Case{"gravity on", true}, Case{"gravity off", false}}) {
    SCOPED_TRACE(c.name);
    RayWorld w;
    ZovRayInteractor& ray = w.addRay();
    auto box = w.boxOnPedestal("Box", w.rightHand->position() + Vec3{0.05f, 0, 1.5f});
    box.body->setUseGravity(c.gravity);
    w.frames(30);
    const Vec3 ownInertia = box.body->inertiaTensor();
    ASSERT_TRUE(ray.grabInteractableFound);

    w.setGrip(1, 1.0f);
    w.frames(2);
    ASSERT_TRUE(ray.forceGrabbed);
    EXPECT_FALSE(box.body->useGravity()) << "floating";
    EXPECT_EQ(ray.gravityWasEnabled, c.gravity);
    EXPECT_EQ(ray.rigid.get(), box.body);
    EXPECT_FALSE(box.grab->isSelected) << "a distance grab is not a grab by the hand";
    ASSERT_TRUE(ray.tracker && ray.targetPosition && ray.hitPointTransform && ray.crosshair);
    EXPECT_EQ(ray.targetPosition->parent(), w.rightHand);
    EXPECT_EQ(ray.hitPointTransform->parent(), &box.object->transform());
    EXPECT_TRUE(ray.tracker->massRelative);
    EXPECT_EQ(ray.tracker->PositionProportional, 300);
    EXPECT_EQ(trackersOn(*box.object), 4) << "the grabbable's three and the floating one";
    const Vec3 t = box.body->inertiaTensor();
    EXPECT_NEAR(t.x, 0.1f, 1e-6f);
    EXPECT_NEAR(t.y, 0.1f, 1e-6f);
    EXPECT_NEAR(t.z, 0.1f, 1e-6f);

    // The object's pose in the controller's frame at selection.
    const Transform& ctl = *w.rightHand;
    const Vec3 localPos = ctl.inverseTransformPoint(box.object->transform().position());
    const Quat localRot = ctl.rotation().inverse() * box.object->transform().rotation();

    // Lift, move sideways and turn the controller; the object follows at the same offset.
    w.hands[1].rot = Quat::euler(0, 35, 0);
    w.move(1, w.hands[1].pos + Vec3{-0.2f, 0.3f, 0}, 1.0f, 0.6);
    w.frames(static_cast<int>(2.5f / w.frameTime));
    ASSERT_TRUE(ray.forceGrabbed);
    const Vec3 want = ctl.transformPoint(localPos);
    EXPECT_LT((box.object->transform().position() - want).magnitude(), 0.05f);
    EXPECT_LT(Quat::angle(ctl.rotation() * localRot, box.object->transform().rotation()), 4.0f);
    // The crosshair sits on the line from the hit point to the head, crossHairOffset from it.
    const Vec3 hp = ray.hitPointTransform->position();
    const Vec3 head = w.world.scene().findWithTag("MainCamera")->transform().position();
    EXPECT_LT((ray.crosshair->position() - (hp + (head - hp).normalized() * 0.25f)).magnitude(), 1e-4f);

    // Release: gravity back only when it was on, own inertia recomputed, helpers gone.
    GameObject* crosshair = &ray.crosshair->gameObject();
    engine::Ref<GameObject> crosshairRef(crosshair);
    w.setGrip(1, 0.0f);
    w.frames(2);
    EXPECT_FALSE(ray.forceGrabbed);
    EXPECT_EQ(box.body->useGravity(), c.gravity);
    const Vec3 after = box.body->inertiaTensor();
    EXPECT_LT((after - ownInertia).magnitude(), 1e-6f);
    EXPECT_FALSE(ray.tracker || ray.targetPosition || ray.hitPointTransform || ray.crosshair || ray.rigid);
    EXPECT_FALSE(crosshairRef) << "the crosshair copy is destroyed";
    EXPECT_EQ(trackersOn(*box.object), 3);
    EXPECT_EQ(w.rightHand->childCount(), 0);
  }
}

TEST(RayInteractor, ReelInRemovesThePullFractionOfTheRemainingDistanceEachFrame) {
  // 72 frames of 1/72 s with the trigger held: (1 - pullSpeed/72)^72 of the distance remains,
  // about 0.37 at pullSpeed 1. A pullSpeed whose factor per frame exceeds 1 lands the target on
  // the controller instead of overshooting (above 2 it would grow every frame).
  struct Case {
    float pullSpeed;
    double remaining;
  };
  const Case cases[] = {{1.0f, std::pow(1.0 - 1.0 / 72.0, 72.0)}, {0.5f, std::pow(1.0 - 0.5 / 72.0, 72.0)}, {300.0f, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pullSpeed);
    RayWorld w(72.0f);
    ZovRayInteractor& ray = w.addRay();
    ray.pullSpeed = c.pullSpeed;
    w.boxOnPedestal("Box", w.rightHand->position() + Vec3{0, 0, 2.0f});
    w.frames(20);
    w.setGrip(1, 1.0f);
    w.frames(3);
    ASSERT_TRUE(ray.forceGrabbed);
    const float start = (ray.targetPosition->position() - w.rightHand->position()).magnitude();
    ASSERT_GT(start, 1.8f);
    w.setTrigger(1, 1.0f);
    for (int i = 0; i < 72; ++i) {
      w.frames(1);
      ASSERT_TRUE(ray.pullTrigger) << "frame " << i;
      const float d = (ray.targetPosition->position() - w.rightHand->position()).magnitude();
      ASSERT_LE(d, start * 1.0001f) << "never pushed past its start";
    }
    const float left = (ray.targetPosition->position() - w.rightHand->position()).magnitude();
    EXPECT_NEAR(left / start, c.remaining, 2e-4);
  }
}

TEST(RayInteractor, ReelFractionIsClampedToZeroOne) {
  struct Case {
    float speed, dt, fraction;
  };
  const Case cases[] = {{1, 1.0f / 72, 1.0f / 72}, {2, 0.25f, 0.5f}, {10, 0.2f, 1}, {-1, 0.1f, 0}, {NAN, 0.1f, 0}, {1, 0, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ZovRayInteractor::reelFraction(c.speed, c.dt), c.fraction) << c.speed << " " << c.dt;
}

TEST(RayInteractor, HandGrabbingSomethingEndsTheDistanceGrab) {
  RayWorld w;
  ZovRayInteractor& ray = w.addRay();
  auto far = w.boxOnPedestal("Far", w.rightHand->position() + Vec3{0, 0, 1.5f});
  auto near = w.box("Near", {-0.2f, 0.1f, 0.55f}, {0.2f, 0.2f, 0.2f}, 1.0f);
  w.frames(20);
  w.setGrip(1, 1.0f);
  w.frames(3);
  ASSERT_TRUE(ray.forceGrabbed);
  // The right hand takes another object: the floating one drops with its gravity back.
  w.interR->hold(*near.grab);
  w.frames(2);
  EXPECT_FALSE(ray.forceGrabbed);
  EXPECT_TRUE(far.body->useGravity());
  EXPECT_EQ(w.rightHand->gameObject().getComponent<engine::LineRenderer>()->positionCount(), 0);
  EXPECT_FALSE(ray.tracker);
}

TEST(RayInteractor, DestroyedFloatingObjectEndsTheManipulation) {
  RayWorld w;
  ZovRayInteractor& ray = w.addRay();
  auto box = w.boxOnPedestal("Box", w.rightHand->position() + Vec3{0, 0, 1.5f});
  w.frames(20);
  w.setGrip(1, 1.0f);
  w.frames(3);
  ASSERT_TRUE(ray.forceGrabbed && ray.crosshair);
  engine::Ref<GameObject> crosshair(&ray.crosshair->gameObject());
  w.world.scene().destroy(box.object);
  w.frames(2);
  EXPECT_FALSE(ray.forceGrabbed);
  EXPECT_FALSE(crosshair) << "no crosshair left hanging in the air";
  EXPECT_EQ(w.rightHand->childCount(), 0);
}
