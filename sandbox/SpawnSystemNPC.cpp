/*
 * Runs the placement of one character at a time, with `selected` and spawnedObject as the shared
 * state. The menu's buttons lead to StartSpawnObjectByID, which swaps the preview and records the
 * triggers already down; from then on onPhysicsStep casts the ray, moves, removes or respawns the
 * preview, and reads the controller buttons. spawnedObject may be empty while `selected` is true,
 * as when the ray hits nothing.
 */
#include "sandbox/SpawnSystemNPC.h"

#include "engine/assets/Instantiate.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "player/PlayerLayers.h"
#include "player/VRInput.h"
#include "ragdoll/CharacterLayers.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"
#include "sandbox/SpawnMenuDisplay.h"

using namespace engine;

// A set bit is a layer the ray may hit. The excluded layers are collected first and the whole word
// is then inverted, so a layer not named here is hit by default.
const int SpawnSystemNPC::kDefaultLayerMask =
    static_cast<int>(~((1u << kIgnoreRaycastLayer) | (1u << kPlayerBodyLayer) | (1u << kPlayerHandLayer) |
                       (1u << kCharacterBodyLayer) | (1u << kLocomotionSphereLayer) | (1u << kCharacterGrabLayer)));

namespace {

// Takes `g` out of the simulation and the lookups now and frees it at the end of the frame: a
// deferred destroy alone would leave its bodies in this step's solver (a preview left at the
// template's pose would shove whatever stands there).
void removeObject(GameObject& g) {
  g.setActive(false);
  g.scene().destroy(&g);
}

}  // namespace

void SpawnSystemNPC::visit(FieldVisitor& v) {
  v.field("npcs", npcs);
  v.state("selected", selected);
  v.field("yOffset", yOffset);
  v.field("forwardOffset", forwardOffset);
  v.field("questionMark", questionMark);
  v.field("iconImage", iconImage);
  v.field("utilityName", utilityName);
  v.field("layerMask", layerMask);
  v.state("vrInput", vrInput);
  v.state("selectedID", selectedID);
  v.state("rightHand", rightHand);
  v.state("leftHand", leftHand);
  v.state("pointer", pointer);
  v.state("spawnedObject", spawnedObject);
  v.state("triggerHeldL", triggerHeld[sideIndex(HandSide::LeftHand)]);
  v.state("triggerHeldR", triggerHeld[sideIndex(HandSide::RightHand)]);
  v.method("next", this, &SpawnSystemNPC::next);
  v.method("prev", this, &SpawnSystemNPC::prev);
  v.method("ResetSelection", this, &SpawnSystemNPC::ResetSelection);
  v.method("StartSpawnObjectByID", this, &SpawnSystemNPC::StartSpawnObjectByID);
}

// Fills only the references that are still empty, so it can be called repeatedly; a rig object
// that is missing now is tried again on the next call.
void SpawnSystemNPC::lookUpRig() {
  if (!vrInput)
    if (GameObject* player = scene().findWithTag("Player")) vrInput = player->getComponent<VRInput>();
  if (!rightHand)
    if (GameObject* g = scene().findWithTag("RightHand")) rightHand = &g->transform();
  if (!leftHand)
    if (GameObject* g = scene().findWithTag("LeftHand")) leftHand = &g->transform();
}

void SpawnSystemNPC::onFirstUpdate() { lookUpRig(); }

GameObject* SpawnSystemNPC::spawnPreview() {
  // Before any choice selectedID is -1, which ends here with nullptr and leaves spawnedObject as
  // it was.
  if (selectedID < 0 || selectedID >= static_cast<int>(npcs.size())) return nullptr;
  GameObject* original = npcs[static_cast<size_t>(selectedID)].get();
  if (!original) return nullptr;
  GameObject& copy = instantiate(*original);
  // Held disabled until release: its set-up (trackers, grab points, hit targets) runs then.
  if (auto* body = copy.getComponentInChildren<ZovActiveRagdollPhysics>(true)) body->setEnabled(false);
  spawnedObject = &copy.transform();
  return &copy;
}

void SpawnSystemNPC::removePreview() {
  if (Transform* t = spawnedObject.get()) removeObject(t->gameObject());
  spawnedObject.reset();
}

void SpawnSystemNPC::StartSpawnObjectByID(int ID) {
  const int count = static_cast<int>(npcs.size());
  const int choice = ID == -1 ? selectedID : ID;
  if (choice < 0 || choice >= count || !npcs[static_cast<size_t>(choice)]) return;
  selectedID = choice;
  // The old preview must go before spawnPreview overwrites spawnedObject, or its copy would stay
  // in the scene with nothing here left to remove it.
  removePreview();
  GameObject* copy = spawnPreview();
  if (!copy) return;
  selected = true;
  // The trigger that pressed the button is still down: it must be let go before it releases.
  if (!vrInput) lookUpRig();
  if (const VRInput* in = vrInput.get())
    for (HandSide s : kHandSides) {
      const bool& pressed = bySide(s, in->TriggerPressedL, in->TriggerPressedR);
      triggerHeld[sideIndex(s)] = pressed;
    }
  showSpawnedItem(*copy, iconImage.get(), utilityName.get(), questionMark.get());
}

void SpawnSystemNPC::next() {
  const int count = static_cast<int>(npcs.size());
  if (count == 0) return;
  // With 4 entries, 3 + 1 reaches the count and wraps to 0; from -1 (no choice yet) the first step
  // gives 0.
  selectedID = selectedID + 1 >= count ? 0 : selectedID + 1;
  StartSpawnObjectByID(selectedID);
}

void SpawnSystemNPC::prev() {
  const int count = static_cast<int>(npcs.size());
  if (count == 0) return;
  // With 4 entries, both 0 and -1 (no choice yet) step below zero and give 3.
  selectedID = selectedID - 1 < 0 ? count - 1 : selectedID - 1;
  StartSpawnObjectByID(selectedID);
}

void SpawnSystemNPC::holdPreviewStill() {
  Transform* t = spawnedObject.get();
  if (!t) return;
  // clear() keeps the vector's capacity, so refilling it every step seldom needs to allocate.
  bodies_.clear();
  t->gameObject().getComponentsInChildren(bodies_, true);
  for (Rigidbody* b : bodies_) {
    if (b->isKinematic()) continue;
    b->setVelocity(Vec3{});
    b->setAngularVelocity(Vec3{});
  }
}

// Ends the placement and keeps the character. Dropping spawnedObject puts the copy out of
// removePreview's reach, so the next choice does not destroy it. If the ray is on nothing there is
// no preview, and the placement ends without a character.
void SpawnSystemNPC::release() {
  if (Transform* t = spawnedObject.get()) {
    if (auto* body = t->gameObject().getComponentInChildren<ZovActiveRagdollPhysics>(true)) body->setEnabled(true);
  }
  spawnedObject.reset();
  selected = false;
}

void SpawnSystemNPC::onPhysicsStep() {
  if (!selected) return;
  if (!vrInput || !rightHand) lookUpRig();
  // 1. The ray from the right controller.
  pointer = rightHand;
  // Without a right hand the preview stays where it is, while cancel and release below still work.
  if (Transform* from = pointer.get()) {
    RaycastHit hit;
    PhysicsWorld* physics = PhysicsWorld::get(world());
    // A world without physics counts as a miss, so the preview is removed.
    const bool onSomething = physics && physics->raycast(from->position(), from->forward(), hit, kRayLength,
                                                         static_cast<uint32_t>(layerMask),
                                                         QueryTriggerInteraction::Ignore);
    if (onSomething) {
      // 2. A preview at the hit, lifted; its rotation stays as spawned.
      if (!spawnedObject) spawnPreview();
      if (Transform* t = spawnedObject.get()) {
        // The copy's root goes kLift above the hit: a hit at height 1.0 puts it at 1.2.
        t->setPosition(hit.point + Vec3::up() * kLift);
        holdPreviewStill();
      }
    } else {
      // 3. Lost: the next hit spawns a new one.
      removePreview();
    }
  }
  const VRInput* in = vrInput.get();
  if (!in) return;
  // 4. Cancel first.
  if (in->AButtonPressed) {
    // Removing the preview alone would not cancel: with `selected` still true the next hit would
    // spawn another.
    selected = false;
    removePreview();
    return;
  }
  // 5. Release on a trigger pulled during the placement.
  bool pulled = false;
  // A trigger held since the start has `held` true, so it is ignored while pressed; letting go
  // clears `held`, and the next pull sets `pulled`. Either hand can release.
  for (HandSide s : kHandSides) {
    const bool pressed = bySide(s, in->TriggerPressedL, in->TriggerPressedR);
    bool& held = triggerHeld[sideIndex(s)];
    if (!pressed) held = false;
    else if (!held) pulled = true;
  }
  if (pulled) release();
}
