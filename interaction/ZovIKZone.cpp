#include "interaction/ZovIKZone.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovInteractor.h"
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
  if (!handAnimation)
    if (engine::GameObject* player = scene().findWithTag("Player"))
      handAnimation = player->getComponentInChildren<HandAnimation>();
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
  // A forced grab names its hand and is served regardless of touch; a normal grab (left and
  // forced false) is served for the hand that holds the grabbable and touches this free zone,
  // the left hand first.
  for (HandSide s : kHandSides) {
    const bool named = forced && isLeft(s) == left;
    if (named || (g->holds(s) && sides[sideIndex(s)].hover && !ikZoneTaken)) {
      serve(s, *g);
      return;
    }
  }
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
