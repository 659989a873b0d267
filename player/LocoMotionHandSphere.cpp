/*
 * Chases a source transform, turning directly but moving by force through the physics body.
 */
#include "player/LocoMotionHandSphere.h"

#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

void LocoMotionHandSphere::onFirstUpdate() {
  pdController = PDController{};
  if (engine::Rigidbody* b = gameObject().getComponent<engine::Rigidbody>()) rigidBody = b;
}

void LocoMotionHandSphere::onPhysicsStep() {
  const engine::Transform* s = source.get();
  engine::Rigidbody* body = rigidBody.get();
  if (!s) return;
  transform().setRotation(s->rotation());
  // The rotation above needs no body; only the force does.
  if (!body) return;
  const engine::Vec3 error = s->position() - transform().position();
  attachedForce = pdController.CalculatePD(error, proportional, derivative, world().time());
  // Multiplying by mass cancels the division in the body's motion: masses of 1 and 5 both
  // accelerate by attachedForce.
  body->addForce(attachedForce * body->mass());
}

void LocoMotionHandSphere::visit(engine::FieldVisitor& v) {
  v.field("proportional", proportional);
  v.field("derivative", derivative);
  v.state("attachedForce", attachedForce);
  v.field("source", source);
  v.state("pdController", pdController);
  v.state("rigidBody", rigidBody);
}
