/*
 * Keeps the record of what a physical hand holds and derives the hand's physics state from it.
 * hold and letGo change only that record, so the colliders follow at the next onPhysicsStep rather
 * than at once. onFirstUpdate has to run before side() means anything, because it sets left from
 * the tag.
 */
#include "interaction/ZovInteractor.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

void ZovInteractor::UpdateInput() {
  const VRInput* input = vrInput.get();
  gripInput = input ? bySide(side(), input->leftGrab, input->rightGrab) : 0.0f;
}

void ZovInteractor::hold(ZovGrabInteractable& g) {
  if (taken) return;
  taken = true;
  zovGrab = &g;
  id = g.gameObject().instanceId();
}

void ZovInteractor::letGo() {
  taken = false;
  id = -1;
  zovGrab.reset();
  IKTarget.reset();
}

void ZovInteractor::onFirstUpdate() {
  left = gameObject().compareTag("LeftHandPhysical");
  if (const VRRig* r = rig.get()) animatedHand = bySide(side(), r->leftHand, r->rightHand).hand.rigTarget;
  if (!vrInput)
    if (engine::Transform* parent = transform().parent()) vrInput = parent->gameObject().getComponentInParent<VRInput>();
}

void ZovInteractor::onPhysicsStep() {
  setCollidersEnabled(!taken);
  UpdateInput();
  if (gripInput > kHotGrip && !taken) {
    // A holding hand takes the other branch, so letting go with the grip still squeezed starts a
    // full countdown. With 0.03 s steps the counter goes 0.07, 0.04, 0.01, -0.02: the hand is hot
    // for three steps and not on the fourth.
    hotCounter -= world().time().deltaTime();
    hot = hotCounter >= 0;
  } else {
    hotCounter = kHotTime;
    hot = true;
  }
}

void ZovInteractor::setCollidersEnabled(bool on) {
  for (const engine::Ref<engine::Collider>& ref : colliders) {
    engine::Collider* c = ref.get();
    if (!c || c->enabled() == on) continue;
    // Must come before the first setEnabled(false), while the body's values still include every
    // collider that was on.
    if (!on && !massPinned_) pinMassProperties();
    c->setEnabled(on);
  }
}

void ZovInteractor::pinMassProperties() {
  massPinned_ = true;
  engine::Rigidbody* body = gameObject().getComponentInParent<engine::Rigidbody>();
  if (!body) return;
  // The body's automatic values come from its enabled solid colliders; make sure they are
  // computed for the current set before they are frozen.
  if (engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world())) physics->syncTransforms();
  // All three values are read before the first is written back, so each one still describes the
  // same collider set.
  const engine::Vec3 com = body->centerOfMass();
  const engine::Vec3 inertia = body->inertiaTensor();
  const engine::Quat inertiaRotation = body->inertiaTensorRotation();
  body->setCenterOfMass(com);
  body->setInertiaTensor(inertia);
  body->setInertiaTensorRotation(inertiaRotation);
}

void ZovInteractor::visit(engine::FieldVisitor& v) {
  v.state("taken", taken);
  v.state("id", id);
  v.state("zovGrab", zovGrab);
  v.state("IKTarget", IKTarget);
  v.field("rig", rig);
  v.field("colliders", colliders);
  v.state("left", left);
  v.state("hot", hot);
  v.state("hotCounter", hotCounter);
  v.state("animatedHand", animatedHand);
  v.field("vrInput", vrInput);
  v.state("gripInput", gripInput);
  v.method("UpdateInput", this, &ZovInteractor::UpdateInput);
}
