#include "weapons/Arrow.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "weapons/LayerMask.h"

void Arrow::visit(engine::FieldVisitor& v) {
  v.field("StartVel", StartVel);
  v.state("Fixed", Fixed);
  v.field("MaxVelColliderOn", MaxVelColliderOn);
  v.field("Force", Force);
  v.field("BreakingForce", BreakingForce);
  v.field("BreakingTorque", BreakingTorque);
  v.field("MainCollider", MainCollider);
  v.field("ArrowMask", ArrowMask);
  v.state("rigid", rigid);
  v.state("fJoint", fJoint);
  v.field("grab", grab);
}

void Arrow::onFirstUpdate() {
  rigid = gameObject().getComponent<engine::Rigidbody>();
  if (engine::Rigidbody* b = rigid.get()) b->setVelocity(transform().forward() * StartVel);
}

void Arrow::onUpdate() {
  engine::Collider* c = MainCollider.get();
  engine::Rigidbody* b = rigid.get();
  if (!c || !b) return;
  const bool held = grab && grab->isSelected;
  const bool on = !(b->velocity().magnitude() > MaxVelColliderOn && !held);
  if (c->enabled() != on) c->setEnabled(on);
}

void Arrow::onTriggerEnter(engine::Collider& other) {
  engine::Rigidbody* b = rigid.get();
  if (!b || !inLayerMask(ArrowMask, other.gameObject().layer())) return;
  b->setVelocity({});
  b->setAngularVelocity({});
  // The shaft comes back on once the arrow is at rest, and it is by then inside what the head
  // went into (contacts are found a step late): without this it would push the arrow back out
  // and tear the weld.
  if (engine::Collider* shaft = MainCollider.get())
    if (engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world())) physics->ignoreCollision(*shaft, other, true);
  if (Fixed) return;
  if (!fJoint) {
    auto& joint = gameObject().addComponent<engine::FixedJoint>();
    joint.setBreakForce(BreakingForce);
    joint.setBreakTorque(BreakingTorque);
    fJoint = &joint;
  }
  engine::Rigidbody* target = nullptr;
  for (engine::Transform* t = &other.transform(); t && !target; t = t->parent())
    if (auto* r = t->gameObject().getComponent<engine::Rigidbody>(); r && r->enabled()) target = r;
  if (!target) return;  // static: the unconnected joint holds the arrow in the world
  fJoint->setConnectedBody(target);
  Fixed = true;
}
