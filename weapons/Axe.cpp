/*
 * Makes and removes the joint that holds the axe in what it struck. The trigger volume only
 * records contact; each physics step here combines that record with the axe's speed. Contact
 * without speed leaves the axe loose, and lost contact removes the joint.
 */
#include "weapons/Axe.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "weapons/AxeTrigger.h"

void Axe::visit(engine::FieldVisitor& v) {
  v.field("GrabBlockTime", GrabBlockTime);
  v.field("MinAngular", MinAngular);
  v.field("MinLinear", MinLinear);
  v.field("BreakingForce", BreakingForce);
  v.field("BreakingTorque", BreakingTorque);
  v.field("AxeMask", AxeMask);
  v.state("rigid", rigid);
  v.field("axeTrigger", axeTrigger);
  v.state("fJoint", fJoint);
}

void Axe::onFirstUpdate() { rigid = gameObject().getComponent<engine::Rigidbody>(); }

void Axe::onPhysicsStep() {
  AxeTrigger* trigger = axeTrigger.get();
  engine::Rigidbody* body = rigid.get();
  if (!trigger || !body) return;
  if (!trigger->Triggerd) {
    if (engine::FixedJoint* j = fJoint.get()) scene().destroyImmediate(j);
    fJoint.reset();
    return;
  }
  if (fJoint) return;  // already stuck
  // Either speed is enough: at the defaults 1.5 m/s with 50 rad/s sticks, because 50 > 45.
  if (body->angularVelocity().magnitude() > MinAngular || body->velocity().magnitude() > MinLinear) {
    // Motion is cleared before the joint is added, so the weld does not start out loaded by the
    // impact speed.
    body->setVelocity({});
    body->setAngularVelocity({});
    auto& joint = gameObject().addComponent<engine::FixedJoint>();
    joint.setBreakForce(BreakingForce);
    joint.setBreakTorque(BreakingTorque);
    if (engine::Rigidbody* other = trigger->ConnectedBody.get()) joint.setConnectedBody(other);
    fJoint = &joint;
  }
}
