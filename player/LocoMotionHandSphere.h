#pragma once
// LocoMotionHandSphere: makes its body chase a transform. Each physics step its rotation is set
// to the source's directly and a PD force on the position error, scaled by the body's mass (the
// gains are accelerations per metre), pulls it towards the source. The first step after first
// update applies nothing.
#include "core/PDController.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class LocoMotionHandSphere final : public engine::Component {
  ZOV_COMPONENT(LocoMotionHandSphere)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  float proportional = 100;    // PD gain (1/s^2)
  float derivative = 10;       // PD damping gain (1/s)
  engine::Vec3 attachedForce;  // last PD output (m/s^2, before the mass)
  engine::Ref<engine::Transform> source;     // the transform to chase
  PDController pdController;                 // re-created (armed) at first update
  engine::Ref<engine::Rigidbody> rigidBody;  // found at first update on this object
};
