#include "interaction/ZovGrabInteractable.h"

#include "core/PositionTracker.h"
#include "core/SpeedBoundedForce.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ControllerAlignedGrip.h"
#include "interaction/ZovIKZone.h"
#include "interaction/ZovInteractor.h"
#include "player/VRInput.h"

using engine::Quat;
using engine::Ref;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

namespace {

// Per side, indexed by HandSide: the tags of the hand objects and the names of the points a
// grab creates (the right grip point is "RightAttach", capital R: scenes and readers use it).
struct SideNames {
  const char* physicalTag;
  const char* controllerTag;
  const char* attach;
  const char* animationAttach;
};
constexpr SideNames kSideNames[2] = {
    {"LeftHandPhysical", "LeftHand", "leftAttach", "leftAnimationAttach"},
    {"RightHandPhysical", "RightHand", "RightAttach", "rightAnimationAttach"},
};

Transform* taggedTransform(engine::Scene& s, const char* tag) {
  engine::GameObject* g = s.findWithTag(tag);
  return g ? &g->transform() : nullptr;
}

int sideOfTag(const std::string& tag) {
  for (HandSide s : kHandSides)
    if (tag == kSideNames[sideIndex(s)].physicalTag) return sideIndex(s);
  return -1;
}

}  // namespace

int ZovGrabInteractable::handSideOf(const engine::Collider& c) {
  const int own = sideOfTag(c.gameObject().tag());
  if (own >= 0) return own;
  if (const Rigidbody* body = c.attachedRigidbody()) return sideOfTag(body->gameObject().tag());
  return -1;
}

void ZovGrabInteractable::visit(engine::FieldVisitor& v) {
  v.field("twoHandGrab", twoHandGrab);
  v.field("trackRotation", trackRotation);
  v.field("forceGrabbable", forceGrabbable);
  v.field("climbable", climbable);
  v.field("climbableFactor", climbableFactor);
  v.field("resetCenterOfMass", resetCenterOfMass);
  v.field("minRetractionForce", minRetractionForce);
  v.field("maxError", maxError);
  v.field("tensor", tensor);
  v.field("tuning", tuning);
  v.field("OnHoverEnter", OnHoverEnter);
  v.field("OnHoverExit", OnHoverExit);
  v.field("OnSelectEnter", OnSelectEnter);
  v.field("OnSelectExit", OnSelectExit);
  v.field("forceGrabIKZone", forceGrabIKZone);
  v.state("ikZones", ikZones);
  v.field("connectGrabInteractables", connectGrabInteractables);
  v.field("ignoreColliders", ignoreColliders);
  v.state("leftHandHover", leftHandHover);
  v.state("rightHandHover", rightHandHover);
  v.state("leftHandCols", leftHandCols);
  v.state("rightHandCols", rightHandCols);
  v.state("vrInput", vrInput);
  v.state("forcedLeft", forcedLeft);
  v.state("forcedRight", forcedRight);
  v.state("leftGrabbed", leftGrabbed);
  v.state("rightGrabbed", rightGrabbed);
  v.state("foreignLeftGrabbed", foreignLeftGrabbed);
  v.state("foreignRightGrabbed", foreignRightGrabbed);
  v.state("foreignRightAttach", foreignRightAttach);
  v.state("foreignLeftAttach", foreignLeftAttach);
  v.state("activeIKZoneLeft", activeIKZoneLeft);
  v.state("activeIKZoneRight", activeIKZoneRight);
  v.state("leftAnimationAttach", leftAnimationAttach);
  v.state("rightAnimationAttach", rightAnimationAttach);
  v.state("rightAttach", rightAttach);
  v.state("leftAttach", leftAttach);
  v.state("ptLeft", ptLeft);
  v.state("ptRight", ptRight);
  v.state("ptBoth", ptBoth);
  v.state("leftHandPhysical", leftHandPhysical);
  v.state("rightHandPhysical", rightHandPhysical);
  v.state("leftHand", leftHand);
  v.state("rightHand", rightHand);
  v.state("zovInterLeft", zovInterLeft);
  v.state("zovInterRight", zovInterRight);
  v.state("twoHandAxis", twoHandAxis);
  v.state("ignoreTransformAxis", ignoreTransformAxis);
  v.state("lastIsSelected", lastIsSelected);
  v.state("isSelected", isSelected);
  v.state("isSelectedWithBothHands", isSelectedWithBothHands);
  v.state("isTaken", isTaken);
  v.state("forcedExitRight", forcedExitRight);
  v.state("forcedExitLeft", forcedExitLeft);
  v.state("rigid", rigid);
  v.state("rig", rig);
  v.state("justGrabbedCounter", justGrabbedCounter);
  v.state("trackPosition", trackPosition);
  v.state("onlyMoveWhenGrabbed", onlyMoveWhenGrabbed);
  v.state("ignoreGrabbedEntrys", ignoreGrabbedEntrys);
  v.state("useToClimbObject", useToClimbObject);
  v.state("ikZoneInUse", ikZoneInUse);
  v.state("OnFirstSelectEnter", OnFirstSelectEnter);
  v.state("OnLastSelectExit", OnLastSelectExit);
  v.state("zovRightHand", zovRightHand);
  v.state("zovLeftHand", zovLeftHand);
  v.method("OnSelect", this, &ZovGrabInteractable::OnSelect);
  v.method("WhileNotGrabbed", this, &ZovGrabInteractable::WhileNotGrabbed);
  v.method("OnLeftHandGrabbed", this, &ZovGrabInteractable::OnLeftHandGrabbed);
  v.method("OnRightHandGrabbed", this, &ZovGrabInteractable::OnRightHandGrabbed);
  v.method("OnLeftHandExit", this, &ZovGrabInteractable::OnLeftHandExit);
  v.method("OnRightHandExit", this, &ZovGrabInteractable::OnRightHandExit);
  v.method("WhileGrabbed", this, &ZovGrabInteractable::WhileGrabbed);
  v.method("OnExit", this, &ZovGrabInteractable::OnExit);
}

// --- set-up ---

void ZovGrabInteractable::lookUpRig() {
  engine::Scene& s = scene();
  if (engine::GameObject* player = s.findWithTag("Player")) {
    rig = &player->transform();
    vrInput = player->getComponent<VRInput>();
  }
  for (HandSide side : kHandSides) {
    GrabHand& h = hand(side);
    const SideNames& n = kSideNames[sideIndex(side)];
    h.physical = taggedTransform(s, n.physicalTag);
    h.controller = taggedTransform(s, n.controllerTag);
    h.interactor = h.physical ? h.physical->gameObject().getComponent<ZovInteractor>() : nullptr;
  }
  rigBody_.reset();
}

void ZovGrabInteractable::onFirstUpdate() {
  ikZones.clear();
  std::vector<ZovIKZone*> zones;
  gameObject().getComponentsInChildren(zones);
  for (ZovIKZone* z : zones) ikZones.emplace_back(z);

  lookUpRig();
  rigid = gameObject().getComponent<Rigidbody>();

  // The hand trackers first, then the two-hand one: the host steps them in the order added.
  engine::GameObject& g = gameObject();
  for (HandSide side : kHandSides) {
    PositionTracker& pt = g.addComponent<PositionTracker>();
    pt.Active = false;
    hand(side).pt = &pt;
  }
  PositionTracker& b = g.addComponent<PositionTracker>();
  b.Active = false;
  b.TrackPosition = false;
  b.rotZ = false;
  b.RotationProportional = 0.5f;
  b.RotationDerivative = 0.05f;
  ptBoth = &b;
}

// --- hover ---

void ZovGrabInteractable::updateHover(GrabHand& h, bool entered) {
  if (h.cols <= 0) {
    if (!entered && h.hover) OnHoverExit.invoke();
    h.hover = false;
  } else if (!h.hover) {
    // An exit that leaves colliders inside keeps touching without a second enter event.
    if (entered) OnHoverEnter.invoke();
    h.hover = true;
  }
  if (h.cols < 0) h.cols = 0;  // an unmatched exit must not swallow the next enter
}

void ZovGrabInteractable::onTriggerEnter(engine::Collider& other) {
  const int side = handSideOf(other);
  if (side >= 0) {
    // A grabbable that started before the rig existed (spawned first) finds it on first touch.
    if (!hands[side].interactor) lookUpRig();
    ++hands[side].cols;
  }
  // Right side first, as the hover events have always been raised.
  updateHover(hand(HandSide::RightHand), true);
  updateHover(hand(HandSide::LeftHand), true);
}

void ZovGrabInteractable::onTriggerExit(engine::Collider& other) {
  const int side = handSideOf(other);
  if (side >= 0) --hands[side].cols;
  updateHover(hand(HandSide::RightHand), false);
  updateHover(hand(HandSide::LeftHand), false);
}

// --- per physics step ---

void ZovGrabInteractable::onPhysicsStep() {
  isSelected = leftGrabbed || rightGrabbed;
  if (isSelected != lastIsSelected) {
    if (isSelected) {
      if (const Rigidbody* body = rigid.get()) {
        // The body's own inertia, not a tracker's forced one: a hovering item handed over from
        // a spawn menu would otherwise keep the hover tensor after release.
        const PositionTracker::BodyInertia own = PositionTracker::ownInertia(*body);
        beforeGrab_ = {true, body->automaticCenterOfMass(), own.automatic, body->centerOfMass(), own.tensor};
      }
      OnSelectEnter.invoke();
    } else {
      OnExit();
    }
  }
  lastIsSelected = isSelected;

  if (isSelected) {
    WhileGrabbed();
    isTaken = !twoHandGrab;
  } else {
    justGrabbedCounter = 0;
    isTaken = false;
  }

  for (GrabHand& h : hands)
    if (PositionTracker* pt = h.pt.get()) pt->TrackRotation = trackRotation;

  for (HandSide side : kHandSides) handStep(side);
}

void ZovGrabInteractable::handStep(HandSide side) {
  GrabHand& h = hand(side);
  const bool left = isLeft(side);
  ZovInteractor* inter = h.interactor.get();
  if (!inter) {
    // No hand on this side (no rig, or the hand was destroyed while holding): a hand that is
    // gone cannot keep holding, or the object would stay selected and tracked for ever.
    if (h.grabbed) {
      CallIKZones(false, left, false);
      release(side);
    }
    return;
  }
  if (inter->holdsOther(gameObject().instanceId())) return;

  const VRInput* input = vrInput.get();
  const bool pressed = input && bySide(side, input->GrabPressedL, input->GrabPressedR);

  const bool forcedGrab = h.forced && static_cast<bool>(forceGrabIKZone);
  if ((h.hover && pressed && inter->hot && !isTaken) || forcedGrab) {
    if (!h.grabbed) {
      h.grabbed = true;
      if (forcedGrab) {
        forceGrabIKZone->OnSelectEnter(left, true);
        h.forced = false;
      } else {
        CallIKZones(true, left, false);  // the zones serve the hand that grabs
      }
      grab(side);
    }
    if (PositionTracker* pt = h.pt.get()) pt->Active = true;
    h.grabbed = true;
  } else if (!pressed || h.forcedExit) {
    h.forcedExit = false;
    if (h.grabbed) {
      CallIKZones(false, left, false);
      release(side);
    }
  }
  // Otherwise nothing changes: a hand keeps holding while its grip stays pressed, touching or not.
}

// --- operations ---

void ZovGrabInteractable::OnSelect() { OnSelectEnter.invoke(); }
void ZovGrabInteractable::SetTwoHandGrabbed(bool twoHands) { twoHandGrab = twoHands; }
void ZovGrabInteractable::WhileNotGrabbed() { justGrabbedCounter = 0; }

void ZovGrabInteractable::CallIKZones(bool enterd, bool left, bool forced) {
  // Index loop: a zone's handler may not add zones, but the vector must not be iterated by
  // reference across calls that could reach back into this component.
  for (size_t i = 0; i < ikZones.size(); ++i) {
    ZovIKZone* z = ikZones[i].get();
    if (!z) continue;
    if (enterd)
      z->OnSelectEnter(left, forced);
    else
      z->OnSelectExit(left);
  }
}

void ZovGrabInteractable::OnLeftHandGrabbed() { grab(HandSide::LeftHand); }
void ZovGrabInteractable::OnRightHandGrabbed() { grab(HandSide::RightHand); }
void ZovGrabInteractable::OnLeftHandExit() { release(HandSide::LeftHand); }
void ZovGrabInteractable::OnRightHandExit() { release(HandSide::RightHand); }

void ZovGrabInteractable::setForeignGrip(HandSide s, Transform* grip) {
  GrabHand& h = hand(s);
  h.foreignGrabbed = grip != nullptr;
  h.foreignAttach = grip;
}

Transform* ZovGrabInteractable::makeChild(const char* name) {
  return &scene().createObject(name, &transform()).transform();
}

void ZovGrabInteractable::destroyChild(Ref<Transform>& t) {
  if (Transform* x = t.get()) scene().destroy(&x->gameObject());
  t.reset();
}

void ZovGrabInteractable::pulse(HandSide side, float amplitude) {
  // Straight to the controller device, channel 0 (an absent controller loses the pulse).
  if (VRInput* input = vrInput.get())
    bySide(side, input->leftDevice, input->rightDevice).SendHapticImpulse(0, amplitude, kPulseDuration);
}

bool ZovGrabInteractable::alignsWithController() const {
  for (const auto& c : gameObject().components())
    if (dynamic_cast<const ControllerAlignedGrip*>(c.get())) return true;
  return false;
}

Rigidbody* ZovGrabInteractable::rigBody() {
  if (!rigBody_) {
    Transform* r = rig.get();
    rigBody_ = r ? r->gameObject().getComponent<Rigidbody>() : nullptr;
  }
  return rigBody_.get();
}

void ZovGrabInteractable::grab(HandSide side) {
  GrabHand& h = hand(side);
  const SideNames& names = kSideNames[sideIndex(side)];
  pulse(side, kGrabPulseAmplitude);

  ZovInteractor* inter = h.interactor.get();
  if (inter) inter->hold(*this);

  Transform* physical = h.physical.get();
  Transform* controller = h.controller.get();
  // Where the hand is when neither a zone nor the avatar says otherwise.
  Transform* handPose = physical ? physical : (controller ? controller : &transform());

  ZovIKZone* zone = h.activeIKZone.get();
  Transform* zoneRoot = zone ? zone->handRoot(side) : nullptr;

  // Animation point: the zone's posed hand root, else the avatar hand's rig target.
  Transform* anim = makeChild(names.animationAttach);
  Transform* animSource = zoneRoot ? zoneRoot : (inter && inter->animatedHand ? inter->animatedHand.get() : handPose);
  anim->setPositionAndRotation(animSource->position(), animSource->rotation());
  h.animationAttach = anim;
  if (inter) inter->setIKTarget(anim);

  // Grip point: with a zone, the controller pose that puts the avatar's hand on the zone's hand
  // root (H * inverse(A), A = the avatar's controller-to-hand attach offset); without one, the
  // physical hand's pose, so the object keeps the offset it had to the hand when grabbed.
  Transform* grip = makeChild(names.attach);
  if (zoneRoot) {
    // A: the avatar rig's controller-to-hand attach offset (identity without a rig).
    Vec3 attachLocalPosition{};
    Quat attachLocalRotation = Quat::identity();
    if (const Transform* a = zone->avatarAttach(side)) {
      attachLocalPosition = a->localPosition();
      attachLocalRotation = a->localRotation();
    }
    const Quat rot = zoneRoot->rotation() * attachLocalRotation.inverse();
    const Vec3 pos = zoneRoot->position() + rot * (-attachLocalPosition);
    // A firearm is gripped in its own orientation, so it turns to match the controller exactly.
    grip->setPositionAndRotation(pos, alignsWithController() ? transform().rotation() : rot);
  } else {
    grip->setPositionAndRotation(handPose->position(), handPose->rotation());
  }
  h.attach = grip;

  if (PositionTracker* pt = h.pt.get()) pt->InItTuning(tuning, controller, grip);

  for (const Ref<ZovGrabInteractable>& c : connectGrabInteractables)
    if (ZovGrabInteractable* other = c.get()) other->setForeignGrip(side, grip);
}

void ZovGrabInteractable::release(HandSide side) {
  GrabHand& h = hand(side);
  destroyChild(h.attach);
  destroyChild(h.animationAttach);
  h.grabbed = false;
  if (PositionTracker* pt = h.pt.get()) pt->Active = false;
  if (ZovInteractor* inter = h.interactor.get()) inter->letGo();

  for (const Ref<ZovGrabInteractable>& c : connectGrabInteractables)
    if (ZovGrabInteractable* other = c.get()) other->setForeignGrip(side, nullptr);
}

void ZovGrabInteractable::OnExit() {
  OnSelectExit.invoke();
  Rigidbody* body = rigid.get();
  if (!body) return;
  const MassProperties& m = beforeGrab_;
  if (!(leftGrabbed && rightGrabbed)) {
    if (m.valid && !m.automaticCenterOfMass)
      body->setCenterOfMass(m.centerOfMass);
    else
      body->resetCenterOfMass();
  }
  if (!leftGrabbed && !rightGrabbed) {
    if (m.valid && !m.automaticInertiaTensor)
      body->setInertiaTensor(m.inertiaTensor);
    else
      body->resetInertiaTensor();
    beforeGrab_.valid = false;
  }
}

void ZovGrabInteractable::clearTwoHandAxes() {
  destroyChild(ignoreTransformAxis);
  destroyChild(twoHandAxis);
  if (PositionTracker* b = ptBoth.get()) b->Active = false;
  for (GrabHand& h : hands)
    if (PositionTracker* pt = h.pt.get()) pt->ignoreTransformAxis.reset();
}

void ZovGrabInteractable::WhileGrabbed() {
  Rigidbody* body = rigid.get();

  // 1. Forced release of a hand whose grip point was left too far behind (armed after 1 s).
  if (justGrabbedCounter >= kForcedReleaseDelay) {
    for (GrabHand& h : hands) {
      const PositionTracker* pt = h.pt.get();
      if (h.grabbed && pt && pt->PositionError.magnitude() > maxError) h.forcedExit = true;
    }
  }

  // 2. A pending forced-grab request is dropped once the object is held.
  for (GrabHand& h : hands) h.forced = false;

  // 3. Inertia floor: a light body's tiny inertia would let the rotation tracker spin it.
  if (body) {
    const float m = tensor.magnitude();
    const Vec3 floor{kInertiaFloor, kInertiaFloor, kInertiaFloor};
    if (m != 0.0f) {
      const Vec3 want = m > kInertiaFloor ? tensor : floor;
      if (body->inertiaTensor() != want) body->setInertiaTensor(want);
    } else {
      const Vec3 cur = body->inertiaTensor();
      if (cur.x < kInertiaFloor || cur.y < kInertiaFloor || cur.z < kInertiaFloor) body->setInertiaTensor(floor);
    }
  }

  // 4. Climbing: the tracker's pull on an immovable object moves the player the other way,
  // bounded to kMaxClimbSpeed (both hands' pushes together).
  if (climbable) {
    const float threshold = minRetractionForce * climbableFactor;
    if (Rigidbody* player = rigBody()) {
      const float step = world().time().fixedDeltaTime();
      Vec3 given{};  // velocity change the pushes so far give the rig this step (m/s)
      for (const GrabHand& h : hands) {
        const PositionTracker* pt = h.pt.get();
        if (!h.grabbed || !pt || !(pt->Force.magnitude() > threshold)) continue;
        // Relative to the object climbed (a bar at rest, a moving body, a vehicle's handle).
        const Vec3 relative = player->velocity() + given - (body ? body->velocity() : Vec3{});
        const Vec3 push = speedBoundedForce(-pt->Force * climbableFactor, relative, player->mass(), step, kMaxClimbSpeed);
        given = given + push * (step / player->mass());
        player->addForce(push, engine::ForceMode::Force);
      }
    }
  }

  // 5. Lag haptics, right hand first.
  for (HandSide side : {HandSide::RightHand, HandSide::LeftHand}) {
    const GrabHand& h = hand(side);
    const PositionTracker* pt = h.pt.get();
    if (!h.grabbed || !pt) continue;
    const float e = pt->PositionError.magnitude();
    if (e > kHapticLag) pulse(side, (e - kHapticLag) * 2.0f);
  }

  // 6.-8. Two sides held: rotation split about the grip-to-grip line.
  const GrabHand& l = hand(HandSide::LeftHand);
  const GrabHand& r = hand(HandSide::RightHand);
  if (l.grabbed && r.grabbed) {
    // A new grip-to-grip axis always comes with a new target axis for the two-hand tracker.
    const bool newAxis = !ignoreTransformAxis;
    if (newAxis) {
      ignoreTransformAxis = makeChild("ignoreTransformAxis");
      for (GrabHand& h : hands)
        if (PositionTracker* pt = h.pt.get()) pt->ignoreTransformAxis = ignoreTransformAxis;
    }
    if (newAxis || !twoHandAxis) {
      twoHandAxis = makeChild("twoHandAxis");
      if (PositionTracker* b = ptBoth.get()) {
        b->Attach = ignoreTransformAxis;
        b->TransTarget = twoHandAxis;
        b->Active = true;
      }
    }
    // Coincident points keep the previous rotation; a vertical line has no roll reference and
    // takes the shortest turn from world forward (Transform::lookAt, Quat::lookRotation).
    Transform* ita = ignoreTransformAxis.get();
    if (Transform* la = l.attach.get()) ita->setPosition(la->position());
    if (Transform* ra = r.attach.get()) ita->lookAt(ra->position());
    Transform* tha = twoHandAxis.get();
    if (Transform* lh = l.controller.get()) tha->setPosition(lh->position());
    if (Transform* rh = r.controller.get()) tha->lookAt(rh->position());
  } else if ((r.foreignGrabbed || r.grabbed) && (l.foreignGrabbed || l.grabbed)) {
    if (!ignoreTransformAxis) ignoreTransformAxis = makeChild("ignoreTransformAxis");
    Transform* ita = ignoreTransformAxis.get();
    if (Transform* f = l.foreignAttach.get()) ita->setPosition(f->position());
    if (Transform* f = r.foreignAttach.get()) ita->setPosition(f->position());
    if (Transform* a = r.attach.get()) ita->lookAt(a->position());
    if (Transform* a = l.attach.get()) ita->lookAt(a->position());
    for (GrabHand& h : hands)
      if (PositionTracker* pt = h.pt.get()) pt->ignoreTransformAxis = ignoreTransformAxis;
  } else {
    clearTwoHandAxes();
  }

  // 9. Centre of mass at the holding controller(s), in the body's own (unscaled) frame.
  if (resetCenterOfMass && body) {
    Transform* lh = l.controller.get();
    Transform* rh = r.controller.get();
    bool have = true;
    Vec3 p;
    if (l.grabbed && r.grabbed && lh && rh)
      p = (lh->position() + rh->position()) * 0.5f;
    else if (l.grabbed && lh)
      p = lh->position();
    else if (r.grabbed && rh)
      p = rh->position();
    else
      have = false;
    if (have) {
      const Transform& t = transform();
      body->setCenterOfMass(t.rotation().inverse() * (p - t.position()));
    }
  }

  // 10.
  justGrabbedCounter += world().time().deltaTime();
}

// --- lifecycle ---

void ZovGrabInteractable::onDisable() {
  // Runs before onDestroy too. The zones are told first: a zone left selected would tell a
  // firearm it is still held by a hand that holds nothing.
  for (HandSide side : kHandSides) {
    GrabHand& h = hand(side);
    if (h.grabbed) CallIKZones(false, isLeft(side), false);
    if (h.grabbed || h.attach) release(side);
  }
  // The two-hand tracker is a separate component that would keep turning the object towards a
  // stale axis once this component stops stepping.
  if (ignoreTransformAxis || twoHandAxis || (ptBoth && ptBoth->Active)) clearTwoHandAxes();
}

void ZovGrabInteractable::onDestroy() {
  const int self = gameObject().instanceId();
  for (GrabHand& h : hands) {
    if (!h.grabbed) continue;
    if (ZovInteractor* inter = h.interactor.get(); inter && inter->id == self) inter->letGo();
  }
  engine::Scene& s = scene();
  for (GrabHand& h : hands)
    if (PositionTracker* p = h.pt.get()) s.destroy(p);
  if (PositionTracker* p = ptBoth.get()) s.destroy(p);
}
