#include "interaction/ZovIKZone.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovInteractor.h"
#include "player/VRRig.h"

void ZovIKZone::visit(engine::FieldVisitor& v) {
  v.field("leftHand", leftHand);
  v.field("rightHand", rightHand);
  v.field("interactable", interactable);
  v.field("animationRig", animationRig);
  v.field("colsL", colsL);
  v.field("colsR", colsR);
  v.field("hoverLeft", hoverLeft);
  v.field("hoverRight", hoverRight);
  v.field("selectedRight", selectedRight);
  v.field("selectedLeft", selectedLeft);
  v.field("isSelected", isSelected);
  v.field("ikZoneTaken", ikZoneTaken);
  v.field("leftIKHandRoot", leftIKHandRoot);
  v.field("rightIKHandRoot", rightIKHandRoot);
  v.field("lostZovGrab", lostZovGrab);
}

engine::Transform* ZovIKZone::avatarAttach(bool left) const {
  const VRRig* r = animationRig.get();
  if (!r) return nullptr;
  return (left ? r->leftHand : r->rightHand).hand.attach.get();
}

static ZovGrabInteractable* grabOnParent(const engine::Transform& t) {
  engine::Transform* p = t.parent();
  return p ? p->gameObject().getComponent<ZovGrabInteractable>() : nullptr;
}

void ZovIKZone::onFirstUpdate() {
  if (engine::GameObject* g = scene().findWithTag("LeftHandPhysical")) leftHand = g->getComponent<ZovInteractor>();
  if (engine::GameObject* g = scene().findWithTag("RightHandPhysical")) rightHand = g->getComponent<ZovInteractor>();
  if (!interactable) interactable = grabOnParent(transform());
  if (ZovGrabInteractable* g = interactable.get()) g->ikZoneInUse = true;
}

void ZovIKZone::onTriggerEnter(engine::Collider& other) {
  const int side = ZovGrabInteractable::handSideOf(other);
  if (side == 0) ++colsL;
  if (side == 1) ++colsR;
  hoverLeft = colsL > 0;
  hoverRight = colsR > 0;
}

void ZovIKZone::onTriggerExit(engine::Collider& other) {
  const int side = ZovGrabInteractable::handSideOf(other);
  // An unmatched exit (a collider that entered before this zone existed) must not leave a
  // negative count that would swallow the next enter.
  if (side == 0 && colsL > 0) --colsL;
  if (side == 1 && colsR > 0) --colsR;
  hoverLeft = colsL > 0;
  hoverRight = colsR > 0;
}

void ZovIKZone::OnSelectEnter(bool left, bool forced) {
  ZovGrabInteractable* g = interactable.get();
  if (!g) return;
  if ((left && forced) || (g->leftGrabbed && hoverLeft && !ikZoneTaken)) {
    g->activeIKZoneLeft = this;
    selectedLeft = true;
    ikZoneTaken = true;
  } else if ((g->rightGrabbed && hoverRight && !ikZoneTaken) || (!left && forced)) {
    g->activeIKZoneRight = this;
    selectedRight = true;
    ikZoneTaken = true;
  }
}

void ZovIKZone::OnSelectExit(bool left) {
  ZovGrabInteractable* g = interactable.get();
  if (selectedLeft && left) {
    if (ZovInteractor* i = leftHand.get()) i->IKTarget.reset();
    if (g) g->activeIKZoneLeft.reset();
    selectedLeft = false;
    ikZoneTaken = false;
  } else if (selectedRight && !left) {
    if (ZovInteractor* i = rightHand.get()) i->IKTarget.reset();
    if (g) g->activeIKZoneRight.reset();
    selectedRight = false;
    ikZoneTaken = false;
  }
}

void ZovIKZone::onUpdate() {
  if (!interactable) {
    if (!lostZovGrab) {
      isSelected = false;
      OnSelectExit(true);
      OnSelectExit(false);
      lostZovGrab = true;
    }
    if (ZovGrabInteractable* g = grabOnParent(transform())) {
      interactable = g;
      lostZovGrab = false;
    }
  }
  isSelected = selectedRight || selectedLeft;
}
