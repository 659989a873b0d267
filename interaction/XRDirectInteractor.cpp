/*
 * Turns trigger contacts and a grip flag into at most one held interactable. Enter and exit events
 * maintain a list of touched targets with collider counts, and the physics step reads that list to
 * choose a target when the grip is pressed. The selection is stored on both sides: this component
 * sets its own reference and calls select or deselect on the interactable, which calls
 * dropSelection back when another interactor takes it or it is disabled.
 */
#include "interaction/XRDirectInteractor.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/HandSides.h"
#include "interaction/XRGrabInteractable.h"
#include "player/VRInput.h"

#include <algorithm>

namespace {

// The interactable a collider belongs to: on its object, else on the object of its body.
XRGrabInteractable* interactableOf(const engine::Collider& c) {
  if (auto* g = c.gameObject().getComponent<XRGrabInteractable>()) return g;
  if (const engine::Rigidbody* b = c.attachedRigidbody()) return b->gameObject().getComponent<XRGrabInteractable>();
  return nullptr;
}

}  // namespace

void XRDirectInteractor::visit(engine::FieldVisitor& v) {
  v.field("handedness", handedness, {"LeftHand", "RightHand"});
  v.field("attachTransform", attachTransform);
  v.state("vrInput", vrInput);
  v.state("selected", selected);
}

void XRDirectInteractor::onFirstUpdate() {
  if (engine::GameObject* player = scene().findWithTag("Player")) vrInput = player->getComponent<VRInput>();
}

engine::Transform& XRDirectInteractor::attachPoint() const {
  engine::Transform* a = attachTransform.get();
  return a ? *a : transform();
}

bool XRDirectInteractor::isSelecting(const XRGrabInteractable& g) const { return selected.get() == &g; }

// Clears the reference only if it still points to g, so a call about another object leaves the
// current selection alone.
void XRDirectInteractor::dropSelection(const XRGrabInteractable& g) {
  if (selected.get() == &g) selected.reset();
}

void XRDirectInteractor::count(engine::Collider& other, int delta) {
  XRGrabInteractable* g = interactableOf(other);
  if (!g) return;
  auto it = std::find_if(touching.begin(), touching.end(), [&](const Touch& t) { return t.target.get() == g; });
  if (it == touching.end()) {
    if (delta < 0) return;  // an exit without an enter (touching before this interactor existed)
    touching.push_back({g, 0});
    it = touching.end() - 1;
  }
  // Counting lets an object with several colliders stay touched until the last one leaves: two
  // enters give 2, one exit leaves 1, the next gives 0 and removes the entry.
  it->cols += delta;
  if (it->cols <= 0) touching.erase(it);
}

void XRDirectInteractor::onTriggerEnter(engine::Collider& other) { count(other, +1); }
void XRDirectInteractor::onTriggerExit(engine::Collider& other) { count(other, -1); }

void XRDirectInteractor::onDisable() {
  if (XRGrabInteractable* g = selected.get()) g->deselect(*this);
  selected.reset();
  touching.clear();
}

void XRDirectInteractor::onPhysicsStep() {
  // Entries whose target is gone must be removed here, because count() finds an entry only through
  // its live target.
  std::erase_if(touching, [](const Touch& t) { return !t.target; });
  const VRInput* input = vrInput.get();
  const bool pressed = input && bySide(handedness, input->GrabPressedL, input->GrabPressedR);
  if (!pressed) {
    if (XRGrabInteractable* g = selected.get()) g->deselect(*this);
    selected.reset();
    return;
  }
  // A held object is kept even if a nearer one is touched; choosing again requires the selection
  // to end first.
  if (selected) return;
  const engine::Vec3 at = attachPoint().position();
  XRGrabInteractable* best = nullptr;
  float bestDistance = 0;
  for (const Touch& t : touching) {
    XRGrabInteractable* g = t.target.get();
    if (!g || !g->isActiveAndEnabled()) continue;
    // Squared distances give the same order without a root: 0.2 and 0.3 compare as 0.04 and 0.09.
    const float d = (g->transform().position() - at).sqrMagnitude();
    if (!best || d < bestDistance) {
      best = g;
      bestDistance = d;
    }
  }
  if (best) {
    // Set before select(), which raises selectEntered, so a listener asking isSelecting() already
    // gets true.
    selected = best;
    best->select(*this);
  }
}
