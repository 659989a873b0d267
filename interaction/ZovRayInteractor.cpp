/*
 * Turns the grip and trigger readings of one controller into a floating object. Each onUpdate
 * either casts the ray to refresh zovGrab and hitPoint or, while forceGrabbed is set, leaves both
 * alone and works with the helpers OnSelected made. OnSelected and OnExited do not touch
 * forceGrabbed; their callers in onUpdate and onDisable keep it in step. OnExited works from its
 * own stored references, not from zovGrab, so it can also end a manipulation whose object is
 * already gone.
 */
#include "interaction/ZovRayInteractor.h"

#include "core/PositionTracker.h"
#include "engine/assets/Instantiate.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovInteractor.h"
#include "player/VRInput.h"

#include <algorithm>
#include <cmath>

using engine::Transform;
using engine::Vec3;

namespace {

constexpr const char* kPhysicalTags[2] = {"LeftHandPhysical", "RightHandPhysical"};

// The crosshair is not moved towards the head when hit point and head coincide within this (m).
constexpr float kCoincident = 0.00001f;

}  // namespace

void ZovRayInteractor::visit(engine::FieldVisitor& v) {
  v.field("left", left);
  v.field("minDistance", minDistance);
  v.field("maxDistance", maxDistance);
  v.field("crossHairOffset", crossHairOffset);
  v.field("lineRenderCount", lineRenderCount);
  v.field("pullSpeed", pullSpeed);
  v.field("tuning", tuning);
  v.field("layerMask", layerMask);
  v.state("zovGrab", zovGrab);
  v.state("hitPoint", hitPoint);
  v.field("crossHairPrefab", crossHairPrefab);
  v.field("lineRenderer", lineRenderer);
  v.field("zovInteractor", zovInteractor);
  v.field("vrInput", vrInput);
  v.state("grabInteractableFound", grabInteractableFound);
  v.state("forceGrabbed", forceGrabbed);
  v.state("pullTrigger", pullTrigger);
  v.state("gripTrigger", gripTrigger);
  v.state("targetPosition", targetPosition);
  v.state("hitPointTransform", hitPointTransform);
  v.state("tracker", tracker);
  v.state("rigid", rigid);
  v.field("cam", cam);
  v.state("crosshair", crosshair);
  v.field("source", source);
  v.state("gravityWasEnabled", gravityWasEnabled);
  v.method("CheckInput", this, &ZovRayInteractor::CheckInput);
  v.method("OnSelected", this, &ZovRayInteractor::OnSelected);
  v.method("OnExited", this, &ZovRayInteractor::OnExited);
  v.method("WhileSelected", this, &ZovRayInteractor::WhileSelected);
  v.method("ResetLineRenderer", this, &ZovRayInteractor::ResetLineRenderer);
  v.method("OnHoverEnter", this, &ZovRayInteractor::OnHoverEnter);
  v.method("OnHoverExit", this, &ZovRayInteractor::OnHoverExit);
}

// Returns a message for the first setting that breaks a rule, or an empty string when all of them
// pass.
std::string ZovRayInteractor::checkFields() const {
  if (!crossHairPrefab) return "crossHairPrefab: must be set";
  if (lineRenderCount < 0 || lineRenderCount > kMaxLinePoints)
    return "lineRenderCount: must be within [0, " + std::to_string(kMaxLinePoints) + "], got " +
           std::to_string(lineRenderCount);
  // The finite tests come first because a NaN distance makes both comparisons false and would
  // otherwise pass.
  if (!std::isfinite(minDistance) || !std::isfinite(maxDistance) || minDistance < 0 || maxDistance < minDistance)
    return "maxDistance: must be >= minDistance >= 0 m";
  return {};
}

void ZovRayInteractor::onFirstUpdate() {
  engine::Scene& s = scene();
  if (!source) source = gameObject().getComponent<engine::AudioSource>();
  if (!lineRenderer) lineRenderer = gameObject().getComponent<engine::LineRenderer>();
  // The tag is chosen from left, not side(), because side() itself asks the interactor being
  // looked up here.
  if (!zovInteractor)
    if (engine::GameObject* hand = s.findWithTag(kPhysicalTags[left ? 0 : 1]))
      zovInteractor = hand->getComponent<ZovInteractor>();
  if (!vrInput)
    if (engine::GameObject* player = s.findWithTag("Player")) vrInput = player->getComponent<VRInput>();
  if (!cam)
    if (engine::GameObject* head = s.findWithTag("MainCamera")) cam = &head->transform();
  ResetLineRenderer();
}

HandSide ZovRayInteractor::side() const {
  if (const ZovInteractor* i = zovInteractor.get()) return i->side();
  return sideOf(left);
}

void ZovRayInteractor::CheckInput() {
  const VRInput* input = vrInput.get();
  if (!input) {
    // Clearing both flags lets a running manipulation end through the grip-released branch of
    // onUpdate when the input is gone.
    gripTrigger = pullTrigger = false;
    return;
  }
  const HandSide s = side();
  gripTrigger = bySide(s, input->GrabPressedL, input->GrabPressedR);
  pullTrigger = bySide(s, input->TriggerPressedL, input->TriggerPressedR);
}

void ZovRayInteractor::onUpdate() {
  // 1. A hand that holds something itself takes priority over the distance grab.
  if (const ZovInteractor* i = zovInteractor.get(); i && i->taken) {
    if (forceGrabbed) OnExited();
    forceGrabbed = false;
    ResetLineRenderer();
    return;
  }
  // The floating object went away (destroyed): nothing is left to manipulate.
  if (forceGrabbed && !zovGrab) {
    // Clearing forceGrabbed here lets the ray be cast again in this same frame, so with the grip
    // still held a newly found object can start floating at once.
    OnExited();
    forceGrabbed = false;
    grabInteractableFound = false;
  }

  // 2.
  CheckInput();

  // 3. While manipulating the ray is not cast and the selecting frame's find stays set.
  if (!forceGrabbed) {
    findGrabbable();
    if (!grabInteractableFound) ResetLineRenderer();
  }

  // 4.
  if (grabInteractableFound && zovGrab) {
    // hitPointTransform exists only during a manipulation; while merely pointing, the line goes to
    // the ray's own hitPoint.
    const Transform* h = hitPointTransform.get();
    DrawLineToTarget(h ? h->position() : hitPoint);
  }

  // 5.
  if (!gripTrigger) {
    if (forceGrabbed) OnExited();
    forceGrabbed = false;
    return;
  }
  if (grabInteractableFound) {
    if (!forceGrabbed) OnSelected();
    forceGrabbed = true;
    // Also runs in the starting frame, so the crosshair that OnSelected has just spawned is placed
    // before the frame ends.
    WhileSelected();
  } else if (forceGrabbed) {
    WhileSelected();
  }
}

// Only the first collider hit on layerMask counts: if it is too near or has no suitable grabbable
// above it, nothing behind it is tried. The limit is strict, so with minDistance 0.5 a hit at
// exactly 0.5 m is refused. From the collider upwards, the nearest object with forceGrabbable
// wins.
void ZovRayInteractor::findGrabbable() {
  grabInteractableFound = false;
  // A grabbable remembered from an earlier frame is not what the ray points at now.
  zovGrab.reset();
  engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world());
  if (!physics) return;
  const Transform& t = transform();
  engine::RaycastHit hit;
  if (!physics->raycast(t.position(), t.forward(), hit, maxDistance, static_cast<uint32_t>(layerMask))) return;
  if (!(hit.distance > minDistance) || !hit.collider) return;
  for (Transform* p = &hit.collider->gameObject().transform(); p; p = p->parent()) {
    ZovGrabInteractable* g = p->gameObject().getComponent<ZovGrabInteractable>();
    if (!g) continue;
    if (g->forceGrabbable) {
      zovGrab = g;
      hitPoint = hit.point;
      grabInteractableFound = true;
      return;
    }
    // Not distance-grabbable: a grabbable further up may be.
  }
}

// With pullSpeed 1 and a 0.02 s frame the result is 0.02, so a target 2 m away moves 0.04 m in
// this frame and slightly less in the next.
float ZovRayInteractor::reelFraction(float pullSpeed, float dt) {
  const float f = pullSpeed * dt;
  if (!(f > 0.0f)) return 0.0f;  // negative, zero or not a number
  return std::min(f, 1.0f);
}

void ZovRayInteractor::OnSelected() {
  // 1.
  if (engine::AudioSource* s = source.get()) s->play();
  // 2.
  if (tracker) return;
  // The tracker reference tested above marks a running manipulation, so a repeated call plays the
  // sound but does not build a second set of helpers.
  ZovGrabInteractable* grab = zovGrab.get();
  if (!grab) return;
  engine::Scene& s = scene();
  Transform& object = grab->transform();

  // 3.
  Transform& target = s.createObject("targetPosition", &transform()).transform();
  // The pose is set in world space after parenting, which fixes the object's present offset to the
  // controller as the local pose that is then carried along.
  target.setPositionAndRotation(object.position(), object.rotation());
  targetPosition = &target;
  Transform& hitT = s.createObject("hitPointTransform", &object).transform();
  hitT.setPositionAndRotation(hitPoint, object.rotation());
  hitPointTransform = &hitT;

  // 4.
  PositionTracker& pt = grab->gameObject().addComponent<PositionTracker>();
  pt.InItTuning(tuning, targetPosition);
  pt.massRelative = true;
  tracker = &pt;

  // 5.
  if (engine::Rigidbody* body = grab->gameObject().getComponent<engine::Rigidbody>()) {
    // Without a rigidbody, rigid stays empty and OnExited skips the whole restore step.
    rigid = body;
    gravityWasEnabled = body->useGravity();
    if (gravityWasEnabled) body->setUseGravity(false);
    // Its own inertia, not one another tracker forces on it now (a hovering spawned item).
    const PositionTracker::BodyInertia own = PositionTracker::ownInertia(*body);
    // The body's own inertia is saved before the tracker is given kFloatingTensor, since OnExited
    // has no other record of it.
    inertiaWasAutomatic_ = own.automatic;
    inertiaBefore_ = own.tensor;
    pt.Tensor = kFloatingTensor;
  }

  // 6.
  if (!crosshair)
    if (engine::GameObject* prefab = crossHairPrefab.get()) crosshair = &engine::instantiate(*prefab).transform();
}

void ZovRayInteractor::WhileSelected() {
  // 1. Exponential reel-in towards the controller.
  if (Transform* target = targetPosition.get(); target && pullTrigger) {
    // The target slides straight towards the controller and keeps its rotation. minDistance limits
    // only the ray, so the reel-in can go all the way to the controller.
    const Vec3 controller = transform().position();
    const float f = reelFraction(pullSpeed, world().time().deltaTime());
    target->setPosition(target->position() - (target->position() - controller) * f);
  }
  // 2. Crosshair on the hit point, pulled towards the head and facing it.
  const Transform* h = hitPointTransform.get();
  Transform* c = crosshair.get();
  if (!h || !c) return;
  const Vec3 p = h->position();
  Vec3 toHead{};
  // toHead stays zero without a head or when the head is on the point, which avoids normalizing a
  // near-zero vector and leaves the crosshair on the hit point. With the head 2 m away and an
  // offset of 0.25, the crosshair sits 1.75 m from the head.
  if (const Transform* head = cam.get()) {
    const Vec3 d = head->position() - p;
    if (d.magnitude() > kCoincident) toHead = d.normalized();
  }
  c->setPosition(p + toHead * crossHairOffset);
  if (const Transform* head = cam.get()) c->lookAt(head->position());
}

// Takes the reference itself so that it is cleared even when the object has already gone, which
// makes a second call harmless.
void ZovRayInteractor::destroyHelper(engine::Ref<Transform>& t) {
  if (Transform* x = t.get()) scene().destroy(&x->gameObject());
  t.reset();
}

// Each step checks its reference and clears it afterwards, so calling this with nothing running
// changes nothing.
void ZovRayInteractor::OnExited() {
  if (engine::Rigidbody* body = rigid.get()) {
    if (inertiaWasAutomatic_)
      body->resetInertiaTensor();
    else
      body->setInertiaTensor(inertiaBefore_);
    if (gravityWasEnabled) body->setUseGravity(true);
  }
  destroyHelper(crosshair);
  destroyHelper(targetPosition);
  destroyHelper(hitPointTransform);
  if (PositionTracker* pt = tracker.get()) scene().destroy(pt);
  tracker.reset();
  rigid.reset();
}

// tracker is tested too because OnSelected creates it without setting forceGrabbed, so a
// manipulation started by a direct call is ended as well.
void ZovRayInteractor::onDisable() {
  // A disabled interactor no longer steps: the object would float at a frozen target for ever.
  if (forceGrabbed || tracker) OnExited();
  forceGrabbed = false;
  grabInteractableFound = false;
  ResetLineRenderer();
}

void ZovRayInteractor::DrawLineToTarget(const Vec3& target) {
  engine::LineRenderer* line = lineRenderer.get();
  if (!line) return;
  const int n = std::clamp(lineRenderCount, 0, kMaxLinePoints);
  line->setPositionCount(n);
  if (n == 0) return;
  const Vec3 origin = transform().position();
  line->setPosition(0, origin);
  // With 25 points k runs from 1 to 24, so the last point lies at t = 0.96.
  for (int k = 1; k < n; ++k) line->setPosition(k, CalculatePointOnCurve(origin, target, k, n));
}

void ZovRayInteractor::ResetLineRenderer() {
  if (engine::LineRenderer* line = lineRenderer.get()) line->setPositionCount(0);
}

// Expands the Bezier form relative to origin: the control point L / 2 ahead contributes 2(1 - t)t
// * L / 2 along the forward axis, and the target contributes t * t of d. For a target 2 m straight
// ahead and t = 0.5 that is 0.5 m + 0.5 m, so 1 m from origin. A count of zero or less returns
// origin and avoids the division.
Vec3 ZovRayInteractor::CalculatePointOnCurve(const Vec3& origin, const Vec3& target, int i, int count) const {
  if (count <= 0) return origin;
  const float t = static_cast<float>(i) / static_cast<float>(count);
  const Vec3 d = target - origin;
  const float L = d.magnitude();
  const Vec3 f = transform().forward();
  return origin + f * ((1.0f - t) * t * L) + d * (t * t);
}
