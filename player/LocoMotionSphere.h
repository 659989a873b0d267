#pragma once
// LocoMotionSphere: holds its body at a height above the rig root by a vertical PD force.
// Each physics step the error runs from the body to the point under the head at height
// (rig root y + maxValue * input); only the vertical component of the PD output is applied,
// scaled by the body's mass (so the gains are accelerations per metre), the horizontal error
// only feeds the controller's state. The first step after first update applies nothing.
#include "core/PDController.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class LocoMotionSphere final : public engine::Component {
  ZOV_COMPONENT(LocoMotionSphere)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  float input = 0;            // lift request, clamped to 0..1 each step
  float maxValue = 0.5f;      // m, height added at input = 1
  float proportional = 100;   // PD gain (1/s^2)
  float derivative = 10;      // PD damping gain (1/s)
  engine::Vec3 attachedForce; // last PD output (m/s^2, before the mass)
  engine::Ref<engine::Transform> cam;  // found at first update: "MainCamera"
  engine::Ref<engine::Transform> rig;  // found at first update: "Player"
  PDController pdController;           // re-created (armed) at first update
  engine::Ref<engine::Rigidbody> rigidBody;  // found at first update on this object
};
