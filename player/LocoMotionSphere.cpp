/*
 * Lifts a body to a requested height over the rig root with a PD force. The references are looked
 * up on first update, and a physics step that lacks the body, head or rig applies no force.
 */
#include "player/LocoMotionSphere.h"

#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

void LocoMotionSphere::onFirstUpdate() {
  if (engine::GameObject* g = scene().findWithTag("MainCamera")) cam = &g->transform();
  if (engine::GameObject* g = scene().findWithTag("Player")) rig = &g->transform();
  pdController = PDController{};
  if (engine::Rigidbody* b = gameObject().getComponent<engine::Rigidbody>()) rigidBody = b;
}

void LocoMotionSphere::onPhysicsStep() {
  // The clamped value is written back to the field, so an out-of-range request does not persist.
  input = engine::clamp(input, 0.0f, 1.0f);
  engine::Rigidbody* body = rigidBody.get();
  const engine::Transform* head = cam.get();
  const engine::Transform* root = rig.get();
  if (!body || !head || !root) return;
  const engine::Vec3 own = transform().position();
  const engine::Vec3 h = head->position();
  // With the root at y 1, maxValue 0.5, input 0.5 and the body at y 1.1, the vertical error is 1 +
  // 0.25 - 1.1 = 0.15 m.
  const engine::Vec3 error{h.x - own.x, root->position().y + maxValue * input - own.y, h.z - own.z};
  attachedForce = pdController.CalculatePD(error, proportional, derivative, world().time());
  body->addForce({0, attachedForce.y * body->mass(), 0});
}

void LocoMotionSphere::visit(engine::FieldVisitor& v) {
  v.field("input", input);
  v.field("maxValue", maxValue);
  v.field("proportional", proportional);
  v.field("derivative", derivative);
  v.state("attachedForce", attachedForce);
  v.state("cam", cam);
  v.state("rig", rig);
  v.state("pdController", pdController);
  v.state("rigidBody", rigidBody);
}
