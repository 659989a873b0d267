#include "interaction/ZovGrabInteractable.h"

#include "core/PositionTracker.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovIKZone.h"
#include "interaction/ZovInteractor.h"
#include "player/VRInput.h"

#include <string_view>

using engine::Quat;
using engine::Ref;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

namespace {

constexpr const char* kLeftHandPhysicalTag = "LeftHandPhysical";
constexpr const char* kRightHandPhysicalTag = "RightHandPhysical";

Transform* taggedTransform(engine::Scene& s, const char* tag) {
  engine::GameObject* g = s.findWithTag(tag);
  return g ? &g->transform() : nullptr;
}

// By type name: firearms live in a library above this one, which this one must not include.
bool hasComponentNamed(const engine::GameObject& g, std::string_view type) {
  for (const auto& c : g.components())
    if (type == c->typeName()) return true;
  return false;
}

int sideOfTag(const std::string& tag) {
  if (tag == kLeftHandPhysicalTag) return 0;
  if (tag == kRightHandPhysicalTag) return 1;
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
  v.field("ikZones", ikZones);
  v.field("connectGrabInteractables", connectGrabInteractables);
  v.field("ignoreColliders", ignoreColliders);
  v.field("leftHandHover", leftHandHover);
  v.field("rightHandHover", rightHandHover);
  v.field("leftHandCols", leftHandCols);
  v.field("rightHandCols", rightHandCols);
  v.field("vrInput", vrInput);
  v.field("forcedLeft", forcedLeft);
  v.field("forcedRight", forcedRight);
  v.field("leftGrabbed", leftGrabbed);
  v.field("rightGrabbed", rightGrabbed);
  v.field("foreignLeftGrabbed", foreignLeftGrabbed);
  v.field("foreignRightGrabbed", foreignRightGrabbed);
  v.field("foreignRightAttach", foreignRightAttach);
  v.field("foreignLeftAttach", foreignLeftAttach);
  v.field("activeIKZoneLeft", activeIKZoneLeft);
  v.field("activeIKZoneRight", activeIKZoneRight);
  v.field("leftAnimationAttach", leftAnimationAttach);
  v.field("rightAnimationAttach", rightAnimationAttach);
  v.field("rightAttach", rightAttach);
  v.field("leftAttach", leftAttach);
  v.field("ptLeft", ptLeft);
  v.field("ptRight", ptRight);
  v.field("ptBoth", ptBoth);
  v.field("leftHandPhysical", leftHandPhysical);
  v.field("rightHandPhysical", rightHandPhysical);
  v.field("leftHand", leftHand);
  v.field("rightHand", rightHand);
  v.field("zovInterLeft", zovInterLeft);
  v.field("zovInterRight", zovInterRight);
  v.field("twoHandAxis", twoHandAxis);
  v.field("ignoreTransformAxis", ignoreTransformAxis);
  v.field("lastIsSelected", lastIsSelected);
  v.field("isSelected", isSelected);
  v.field("isSelectedWithBothHands", isSelectedWithBothHands);
  v.field("isTaken", isTaken);
  v.field("forcedExitRight", forcedExitRight);
  v.field("forcedExitLeft", forcedExitLeft);
  v.field("rigid", rigid);
  v.field("rig", rig);
  v.field("justGrabbedCounter", justGrabbedCounter);
  v.field("trackPosition", trackPosition);
  v.field("onlyMoveWhenGrabbed", onlyMoveWhenGrabbed);
  v.field("ignoreGrabbedEntrys", ignoreGrabbedEntrys);
  v.field("useToClimbObject", useToClimbObject);
  v.field("ikZoneInUse", ikZoneInUse);
  v.field("OnFirstSelectEnter", OnFirstSelectEnter);
  v.field("OnLastSelectExit", OnLastSelectExit);
  v.field("zovRightHand", zovRightHand);
  v.field("zovLeftHand", zovLeftHand);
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
  leftHandPhysical = taggedTransform(s, kLeftHandPhysicalTag);
  rightHandPhysical = taggedTransform(s, kRightHandPhysicalTag);
  leftHand = taggedTransform(s, "LeftHand");
  rightHand = taggedTransform(s, "RightHand");
  zovInterLeft = leftHandPhysical ? leftHandPhysical->gameObject().getComponent<ZovInteractor>() : nullptr;
  zovInterRight = rightHandPhysical ? rightHandPhysical->gameObject().getComponent<ZovInteractor>() : nullptr;
  rigBody_.reset();
}

void ZovGrabInteractable::onFirstUpdate() {
  ikZones.clear();
  std::vector<ZovIKZone*> zones;
  gameObject().getComponentsInChildren(zones);
  for (ZovIKZone* z : zones) ikZones.emplace_back(z);

  lookUpRig();
  rigid = gameObject().getComponent<Rigidbody>();

  engine::GameObject& g = gameObject();
  PositionTracker& l = g.addComponent<PositionTracker>();
  l.Active = false;
  PositionTracker& r = g.addComponent<PositionTracker>();
  r.Active = false;
  PositionTracker& b = g.addComponent<PositionTracker>();
  b.Active = false;
  b.TrackPosition = false;
  b.rotZ = false;
  b.RotationProportional = 0.5f;
  b.RotationDerivative = 0.05f;
  ptLeft = &l;
  ptRight = &r;
  ptBoth = &b;
}

// --- hover ---

void ZovGrabInteractable::onTriggerEnter(engine::Collider& other) {
  const int side = handSideOf(other);
  // A grabbable that started before the rig existed (spawned first) finds it on first touch.
  if (side >= 0 && !(side == 0 ? zovInterLeft : zovInterRight)) lookUpRig();
  if (side == 1) ++rightHandCols;
  if (side == 0) ++leftHandCols;

  if (rightHandCols <= 0) {
    rightHandHover = false;
  } else if (!rightHandHover) {
    OnHoverEnter.invoke();
    rightHandHover = true;
  }
  if (leftHandCols <= 0) {
    leftHandHover = false;
  } else if (!leftHandHover) {
    OnHoverEnter.invoke();
    leftHandHover = true;
  }
}

void ZovGrabInteractable::onTriggerExit(engine::Collider& other) {
  const int side = handSideOf(other);
  if (side == 1) --rightHandCols;
  if (side == 0) --leftHandCols;

  if (rightHandCols <= 0) {
    if (rightHandHover) OnHoverExit.invoke();
    rightHandHover = false;
  } else {
    rightHandHover = true;
  }
  if (leftHandCols <= 0) {
    if (leftHandHover) OnHoverExit.invoke();
    leftHandHover = false;
  } else {
    leftHandHover = true;
  }
  if (leftHandCols < 0) leftHandCols = 0;
  if (rightHandCols < 0) rightHandCols = 0;
}

// --- per physics step ---

void ZovGrabInteractable::onPhysicsStep() {
  isSelected = leftGrabbed || rightGrabbed;
  if (isSelected != lastIsSelected) {
    if (isSelected) {
      if (const Rigidbody* body = rigid.get())
        beforeGrab_ = {true, body->automaticCenterOfMass(), body->automaticInertiaTensor(), body->centerOfMass(),
                       body->inertiaTensor()};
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

  if (PositionTracker* l = ptLeft.get()) l->TrackRotation = trackRotation;
  if (PositionTracker* r = ptRight.get()) r->TrackRotation = trackRotation;

  handStep(true);
  handStep(false);
}

void ZovGrabInteractable::handStep(bool left) {
  ZovInteractor* inter = (left ? zovInterLeft : zovInterRight).get();
  if (!inter) {
    // No hand on this side (no rig, or the hand was destroyed while holding): a hand that is
    // gone cannot keep holding, or the object would stay selected and tracked for ever.
    if (left ? leftGrabbed : rightGrabbed) {
      CallIKZones(false, left, false);
      release(left);
    }
    return;
  }
  const int self = gameObject().instanceId();
  if (inter->taken && inter->id != self) return;  // that hand holds another object

  bool& grabbed = left ? leftGrabbed : rightGrabbed;
  bool& forced = left ? forcedLeft : forcedRight;
  bool& forcedExit = left ? forcedExitLeft : forcedExitRight;
  const bool hover = left ? leftHandHover : rightHandHover;
  const VRInput* input = vrInput.get();
  const bool pressed = input && (left ? input->GrabPressedL : input->GrabPressedR);
  PositionTracker* pt = (left ? ptLeft : ptRight).get();

  const bool forcedGrab = forced && static_cast<bool>(forceGrabIKZone);
  if ((hover && pressed && inter->hot && !isTaken) || forcedGrab) {
    if (!grabbed) {
      grabbed = true;
      if (forcedGrab) {
        forceGrabIKZone->OnSelectEnter(left, true);
        forced = false;
      } else {
        CallIKZones(true, false, false);
      }
      if (left)
        OnLeftHandGrabbed();
      else
        OnRightHandGrabbed();
    }
    if (pt) pt->Active = true;
    grabbed = true;
  } else if (!pressed || forcedExit) {
    forcedExit = false;
    if (grabbed) {
      CallIKZones(false, left, false);
      if (left)
        OnLeftHandExit();
      else
        OnRightHandExit();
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

void ZovGrabInteractable::OnLeftHandGrabbed() { grab(true); }
void ZovGrabInteractable::OnRightHandGrabbed() { grab(false); }
void ZovGrabInteractable::OnLeftHandExit() { release(true); }
void ZovGrabInteractable::OnRightHandExit() { release(false); }

Transform* ZovGrabInteractable::makeChild(const char* name) {
  return &scene().createObject(name, &transform()).transform();
}

void ZovGrabInteractable::destroyChild(Ref<Transform>& t) {
  if (Transform* x = t.get()) scene().destroy(&x->gameObject());
  t.reset();
}

void ZovGrabInteractable::pulse(bool left, float amplitude) {
  // Straight to the controller device, channel 0 (an absent controller loses the pulse).
  if (VRInput* input = vrInput.get()) (left ? input->leftDevice : input->rightDevice).SendHapticImpulse(0, amplitude, kPulseDuration);
}

Rigidbody* ZovGrabInteractable::rigBody() {
  if (!rigBody_) {
    Transform* r = rig.get();
    rigBody_ = r ? r->gameObject().getComponent<Rigidbody>() : nullptr;
  }
  return rigBody_.get();
}

void ZovGrabInteractable::grab(bool left) {
  pulse(left, kGrabPulseAmplitude);

  ZovInteractor* inter = (left ? zovInterLeft : zovInterRight).get();
  if (inter && !inter->taken) {
    inter->taken = true;
    inter->zovGrab = this;
    inter->id = gameObject().instanceId();
  }

  Transform* physical = (left ? leftHandPhysical : rightHandPhysical).get();
  Transform* controller = (left ? leftHand : rightHand).get();
  // Where the hand is when neither a zone nor the avatar says otherwise.
  Transform* handPose = physical ? physical : (controller ? controller : &transform());

  ZovIKZone* zone = (left ? activeIKZoneLeft : activeIKZoneRight).get();
  Transform* zoneRoot = zone ? zone->handRoot(left) : nullptr;

  // Animation point: the zone's posed hand root, else the avatar hand's rig target.
  Transform* anim = makeChild(left ? "leftAnimationAttach" : "rightAnimationAttach");
  Transform* animSource = zoneRoot ? zoneRoot : (inter && inter->animatedHand ? inter->animatedHand.get() : handPose);
  anim->setPositionAndRotation(animSource->position(), animSource->rotation());
  (left ? leftAnimationAttach : rightAnimationAttach) = anim;
  if (inter) inter->IKTarget = anim;

  // Grip point: with a zone, the controller pose that puts the avatar's hand on the zone's hand
  // root (H * inverse(A), A = the avatar's controller-to-hand attach offset); without one, the
  // physical hand's pose, so the object keeps the offset it had to the hand when grabbed.
  Transform* grip = makeChild(left ? "leftAttach" : "RightAttach");
  if (zoneRoot) {
    // A: the avatar rig's controller-to-hand attach offset (identity without a rig).
    Vec3 attachLocalPosition{};
    Quat attachLocalRotation = Quat::identity();
    if (const Transform* a = zone->avatarAttach(left)) {
      attachLocalPosition = a->localPosition();
      attachLocalRotation = a->localRotation();
    }
    const Quat rot = zoneRoot->rotation() * attachLocalRotation.inverse();
    const Vec3 pos = zoneRoot->position() + rot * (-attachLocalPosition);
    // A firearm is gripped in its own orientation, so it turns to match the controller exactly.
    grip->setPositionAndRotation(pos, hasComponentNamed(gameObject(), "Gun") ? transform().rotation() : rot);
  } else {
    grip->setPositionAndRotation(handPose->position(), handPose->rotation());
  }
  (left ? leftAttach : rightAttach) = grip;

  if (PositionTracker* pt = (left ? ptLeft : ptRight).get()) pt->InItTuning(tuning, controller, grip);

  for (const Ref<ZovGrabInteractable>& c : connectGrabInteractables) {
    ZovGrabInteractable* other = c.get();
    if (!other) continue;
    (left ? other->foreignLeftGrabbed : other->foreignRightGrabbed) = true;
    (left ? other->foreignLeftAttach : other->foreignRightAttach) = grip;
  }
}

void ZovGrabInteractable::release(bool left) {
  ZovInteractor* inter = (left ? zovInterLeft : zovInterRight).get();
  if (inter) inter->IKTarget.reset();

  destroyChild(left ? leftAttach : rightAttach);
  destroyChild(left ? leftAnimationAttach : rightAnimationAttach);

  (left ? leftGrabbed : rightGrabbed) = false;
  if (PositionTracker* pt = (left ? ptLeft : ptRight).get()) pt->Active = false;

  if (inter) {
    inter->taken = false;
    inter->id = -1;
    inter->zovGrab.reset();
  }

  for (const Ref<ZovGrabInteractable>& c : connectGrabInteractables) {
    ZovGrabInteractable* other = c.get();
    if (!other) continue;
    (left ? other->foreignLeftGrabbed : other->foreignRightGrabbed) = false;
    (left ? other->foreignLeftAttach : other->foreignRightAttach).reset();
  }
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
  if (PositionTracker* l = ptLeft.get()) l->ignoreTransformAxis.reset();
  if (PositionTracker* r = ptRight.get()) r->ignoreTransformAxis.reset();
}

void ZovGrabInteractable::WhileGrabbed() {
  PositionTracker* l = ptLeft.get();
  PositionTracker* r = ptRight.get();
  Rigidbody* body = rigid.get();

  // 1. Forced release of a hand whose grip point was left too far behind (armed after 1 s).
  if (justGrabbedCounter >= kForcedReleaseDelay) {
    if (leftGrabbed && l && l->PositionError.magnitude() > maxError) forcedExitLeft = true;
    if (rightGrabbed && r && r->PositionError.magnitude() > maxError) forcedExitRight = true;
  }

  // 2. A pending forced-grab request is dropped once the object is held.
  forcedLeft = false;
  forcedRight = false;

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

  // 4. Climbing: the tracker's pull on an immovable object moves the player the other way.
  if (climbable) {
    const float threshold = minRetractionForce * climbableFactor;
    Rigidbody* player = rigBody();
    if (player) {
      if (leftGrabbed && l && l->Force.magnitude() > threshold)
        player->addForce(-l->Force * climbableFactor, engine::ForceMode::Force);
      if (rightGrabbed && r && r->Force.magnitude() > threshold)
        player->addForce(-r->Force * climbableFactor, engine::ForceMode::Force);
    }
  }

  // 5. Lag haptics, right hand first.
  if (rightGrabbed && r) {
    const float e = r->PositionError.magnitude();
    if (e > kHapticLag) pulse(false, (e - kHapticLag) * 2.0f);
  }
  if (leftGrabbed && l) {
    const float e = l->PositionError.magnitude();
    if (e > kHapticLag) pulse(true, (e - kHapticLag) * 2.0f);
  }

  // 6.-8. Two sides held: rotation split about the grip-to-grip line.
  if (leftGrabbed && rightGrabbed) {
    PositionTracker* b = ptBoth.get();
    if (!ignoreTransformAxis) {
      ignoreTransformAxis = makeChild("ignoreTransformAxis");
      if (l) l->ignoreTransformAxis = ignoreTransformAxis;
      if (r) r->ignoreTransformAxis = ignoreTransformAxis;
      twoHandAxis = makeChild("twoHandAxis");
      if (b) {
        b->Attach = ignoreTransformAxis;
        b->TransTarget = twoHandAxis;
        b->Active = true;
      }
    } else if (!twoHandAxis) {
      twoHandAxis = makeChild("twoHandAxis");
      if (b) {
        b->Attach = ignoreTransformAxis;
        b->TransTarget = twoHandAxis;
        b->Active = true;
      }
    }
    // Coincident points keep the previous rotation; a vertical line has no roll reference and
    // takes the shortest turn from world forward (Transform::lookAt, Quat::lookRotation).
    Transform* ita = ignoreTransformAxis.get();
    if (Transform* la = leftAttach.get()) ita->setPosition(la->position());
    if (Transform* ra = rightAttach.get()) ita->lookAt(ra->position());
    Transform* tha = twoHandAxis.get();
    if (Transform* lh = leftHand.get()) tha->setPosition(lh->position());
    if (Transform* rh = rightHand.get()) tha->lookAt(rh->position());
  } else if ((foreignRightGrabbed || rightGrabbed) && (foreignLeftGrabbed || leftGrabbed)) {
    if (!ignoreTransformAxis) ignoreTransformAxis = makeChild("ignoreTransformAxis");
    Transform* ita = ignoreTransformAxis.get();
    if (Transform* f = foreignLeftAttach.get()) ita->setPosition(f->position());
    if (Transform* f = foreignRightAttach.get()) ita->setPosition(f->position());
    if (Transform* a = rightAttach.get()) ita->lookAt(a->position());
    if (Transform* a = leftAttach.get()) ita->lookAt(a->position());
    if (l) l->ignoreTransformAxis = ignoreTransformAxis;
    if (r) r->ignoreTransformAxis = ignoreTransformAxis;
  } else {
    clearTwoHandAxes();
  }

  // 9. Centre of mass at the holding controller(s), in the body's own (unscaled) frame.
  if (resetCenterOfMass && body) {
    Transform* lh = leftHand.get();
    Transform* rh = rightHand.get();
    bool have = true;
    Vec3 p;
    if (leftGrabbed && rightGrabbed && lh && rh)
      p = (lh->position() + rh->position()) * 0.5f;
    else if (leftGrabbed && lh)
      p = lh->position();
    else if (rightGrabbed && rh)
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
  if (leftAttach) release(true);
  if (rightAttach) release(false);
  // The two-hand tracker is a separate component that would keep turning the object towards a
  // stale axis once this component stops stepping.
  if (ignoreTransformAxis || twoHandAxis || (ptBoth && ptBoth->Active)) clearTwoHandAxes();
}

void ZovGrabInteractable::onDestroy() {
  const int self = gameObject().instanceId();
  for (int side = 0; side < 2; ++side) {
    const bool left = side == 0;
    if (!(left ? leftGrabbed : rightGrabbed)) continue;
    ZovInteractor* inter = (left ? zovInterLeft : zovInterRight).get();
    if (!inter || inter->id != self) continue;
    inter->taken = false;
    inter->id = -1;
    inter->IKTarget.reset();
    inter->zovGrab.reset();
  }
  engine::Scene& s = scene();
  if (PositionTracker* p = ptLeft.get()) s.destroy(p);
  if (PositionTracker* p = ptRight.get()) s.destroy(p);
  if (PositionTracker* p = ptBoth.get()) s.destroy(p);
}
