/*
 * Ties the gun to the hand bone in two stages driven by the frame updates. The first update tries
 * to take hold, and later updates try again for as long as `held` is false. Once it is true, the
 * same update adds up game time in `heldFor` and at `settleTime` swaps the joint's infinite limits
 * for the configured ones. `limitsSet` then ends the work.
 */
#include "content/CharacterGunHold.h"

#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/Transform.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

#include <limits>
#include <vector>

using namespace engine;

void CharacterGunHold::visit(FieldVisitor& v) {
  v.field("gun", gun);
  v.field("bone", bone);
  v.field("localPosition", localPosition);
  v.field("localEuler", localEuler);
  v.field("breakForce", breakForce);
  v.field("breakTorque", breakTorque);
  v.field("settleTime", settleTime);
  v.state("held", held);
  v.state("heldFor", heldFor);
  v.state("limitsSet", limitsSet);
}

void CharacterGunHold::onFirstUpdate() { tryHold(); }

void CharacterGunHold::tryHold() {
  // A switched-off body (a spawn menu's preview) is not acting yet: the gun stays in its tree
  // and moves with it until the body is switched on.
  if (auto* body = gameObject().getComponent<ZovActiveRagdollPhysics>(); body && !body->enabled()) return;
  // Set before the lookups, so a missing gun or bone logs once instead of every frame.
  held = true;
  GameObject* g = gun.get();
  Rigidbody* hand = nullptr;
  Transform* phys = transform().find("physical");
  if (phys) {
    std::vector<Rigidbody*> bones;
    phys->gameObject().getComponentsInChildren(bones, true);
    // No early exit: if several bodies share the name, the last one found is used.
    for (Rigidbody* b : bones)
      if (b->gameObject().name() == bone) hand = b;
  }
  if (!g || !hand) {
    world().log().error("CharacterGunHold: no gun or no physical bone \"" + bone + "\"");
    return;
  }
  Transform& t = g->transform();
  t.setParent(nullptr);
  // The offset turns with the hand: an unrotated hand at (0, 1, 0) with the default offset puts
  // the gun at (0, 0.96, 0.04).
  t.setPosition(hand->transform().position() + hand->transform().rotation() * localPosition);
  t.setRotation(hand->transform().rotation() * Quat::euler(localEuler));
  if (Rigidbody* body = g->getComponent<Rigidbody>()) {
    // Speed the gun already had would otherwise tug at the new joint.
    body->setVelocity({});
    body->setAngularVelocity({});
  }
  FixedJoint* joint = g->getComponent<FixedJoint>();
  if (!joint) joint = &g->addComponent<FixedJoint>();
  joint->setConnectedBody(hand);
  joint->setBreakForce(std::numeric_limits<float>::infinity());
  joint->setBreakTorque(std::numeric_limits<float>::infinity());
  if (PhysicsWorld* physics = PhysicsWorld::get(world())) {
    std::vector<Collider*> gunColliders, bodyColliders;
    g->getComponentsInChildren(gunColliders, true);
    phys->gameObject().getComponentsInChildren(bodyColliders, true);
    for (Collider* a : gunColliders)
      for (Collider* b : bodyColliders) physics->ignoreCollision(*a, *b);
  }
}

void CharacterGunHold::onUpdate() {
  if (!held) tryHold();
  if (!held || limitsSet) return;
  GameObject* g = gun.get();
  FixedJoint* joint = g ? g->getComponent<FixedJoint>() : nullptr;
  // If the gun or its joint is gone before the limits are set, the clock simply stops.
  if (!joint) return;
  heldFor += world().time().deltaTime();
  // With the default 0.5 s and frames of 1/90 s, this passes at about the 45th frame.
  if (heldFor < settleTime) return;
  joint->setBreakForce(breakForce);
  joint->setBreakTorque(breakTorque);
  limitsSet = true;
}
