#include "interaction/ZovIKZone.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovInteractor.h"
#include "player/BodyRef.h"
#include "player/HandAnimation.h"
#include "player/VRRig.h"

namespace {

constexpr const char* kPhysicalTags[2] = {"LeftHandPhysical", "RightHandPhysical"};

ZovGrabInteractable* grabOnParent(const engine::Transform& t) {
  engine::Transform* p = t.parent();
  return p ? p->gameObject().getComponent<ZovGrabInteractable>() : nullptr;
}

}  // namespace

void ZovIKZone::visit(engine::FieldVisitor& v) {
  v.state("leftHand", leftHand);
  v.state("rightHand", rightHand);
  v.field("interactable", interactable);
  v.field("animationRig", animationRig);
  v.field("handAnimation", handAnimation);
  v.field("animator", animator);
  v.state("colsL", colsL);
  v.state("colsR", colsR);
  v.state("hoverLeft", hoverLeft);
  v.state("hoverRight", hoverRight);
  v.state("selectedRight", selectedRight);
  v.state("selectedLeft", selectedLeft);
  v.state("isSelected", isSelected);
  v.state("ikZoneTaken", ikZoneTaken);
  v.field("leftIKHandRoot", leftIKHandRoot);
  v.field("rightIKHandRoot", rightIKHandRoot);
  v.state("leftHandSource", leftHandSource);
  v.state("rightHandSource", rightHandSource);
  v.state("lostZovGrab", lostZovGrab);
}

engine::Transform* ZovIKZone::avatarAttach(HandSide s) const {
  const VRRig* r = animationRig.get();
  if (!r) return nullptr;
  return bySide(s, r->leftHand, r->rightHand).hand.attach.get();
}

void ZovIKZone::onFirstUpdate() {
  for (HandSide s : kHandSides)
    if (engine::GameObject* g = scene().findWithTag(kPhysicalTags[sideIndex(s)]))
      sides[sideIndex(s)].hand = g->getComponent<ZovInteractor>();
  if (!interactable) interactable = grabOnParent(transform());
  if (ZovGrabInteractable* g = interactable.get()) g->markIKZoneInUse();
  // The avatar's finger animation and rig come from the BodyRef on the rig root; a rig without
  // a BodyRef (a bare hand model) still has its HandAnimation found on or below the root.
  if (engine::GameObject* player = scene().findWithTag("Player")) {
    if (const BodyRef* body = player->getComponent<BodyRef>()) {
      if (!handAnimation) handAnimation = body->handAnimation;
      if (!animationRig) animationRig = body->vrRig;
    }
    if (!handAnimation) handAnimation = player->getComponentInChildren<HandAnimation>();
  }
  if (engine::Animator* a = animator.get()) {
    for (HandSide s : kHandSides) {
      Side& side = sides[sideIndex(s)];
      side.source = HandRef(a, s, nullptr, nullptr);
      side.source.hand = side.ikHandRoot;
    }
  }
}

void ZovIKZone::onDestroy() {
  // The finger animation reads this zone's HandRefs while it serves; they go with the zone.
  if (HandAnimation* h = handAnimation.get())
    for (HandSide s : kHandSides)
      if (sides[sideIndex(s)].selected) h->clearSourceHand(s);
}

void ZovIKZone::countHand(engine::Collider& other, int delta) {
  const int side = ZovGrabInteractable::handSideOf(other);
  if (side >= 0) {
    int& cols = sides[side].cols;
    // An unmatched exit (a collider that entered before this zone existed) must not leave a
    // negative count that would swallow the next enter.
    if (delta > 0 || cols > 0) cols += delta;
  }
  for (Side& s : sides) s.hover = s.cols > 0;
}

void ZovIKZone::onTriggerEnter(engine::Collider& other) { countHand(other, +1); }
void ZovIKZone::onTriggerExit(engine::Collider& other) { countHand(other, -1); }

void ZovIKZone::serve(HandSide s, ZovGrabInteractable& g) {
  g.setActiveIKZone(s, this);
  Side& side = sides[sideIndex(s)];
  if (HandAnimation* h = handAnimation.get())
    if (side.source.isValid) h->setSourceHand(s, &side.source);
  side.selected = true;
  ikZoneTaken = true;
}

void ZovIKZone::OnSelectEnter(bool left, bool forced) {
  ZovGrabInteractable* g = interactable.get();
  if (!g) return;
  const HandSide s = sideOf(left);
  // A forced grab is served regardless of touch. A normal grab is served for the named hand,
  // the one that has just grabbed, when it holds the grabbable, touches this zone and the zone
  // is free: the other hand may still touch the zone while holding elsewhere on the object,
  // and must not be handed the pose instead of the grabbing hand.
  if (forced || (g->holds(s) && sides[sideIndex(s)].hover && !ikZoneTaken)) serve(s, *g);
}

void ZovIKZone::OnSelectExit(bool left) {
  const HandSide s = sideOf(left);
  Side& side = sides[sideIndex(s)];
  if (!side.selected) return;
  if (ZovInteractor* i = side.hand.get()) i->clearIKTarget();
  if (ZovGrabInteractable* g = interactable.get()) g->setActiveIKZone(s, nullptr);
  if (HandAnimation* h = handAnimation.get()) h->clearSourceHand(s);
  side.selected = false;
  ikZoneTaken = false;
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
