#pragma once
// Arrow: a bolt that sticks where it lands. It starts at StartVel (m/s) along its forward axis;
// flying faster than MaxVelColliderOn (m/s) and not held, its solid collider is off and it meets
// things through its trigger alone. Its trigger entering an object on ArrowMask stops it dead
// and welds it with a fixed joint to the first body on that object or above (or holds it in the
// world when there is none); the shaft no longer collides with the collider the head entered, so
// that at rest it does not push the arrow back out. The weld breaks when it carries more than BreakingForce (N) or
// BreakingTorque (N m), measured as force whatever the physics step length.
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "interaction/XRGrabInteractable.h"

class Arrow final : public engine::Component {
  ZOV_COMPONENT(Arrow)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;

  // --- settings ---
  float StartVel = 0;          // m/s
  float MaxVelColliderOn = 1;  // m/s
  float Force = 1;             // not read
  float BreakingForce = 100;   // N
  float BreakingTorque = 100;  // N m
  engine::Ref<engine::Collider> MainCollider;
  int ArrowMask = 0;
  engine::Ref<XRGrabInteractable> grab;  // tells whether a hand holds the arrow
  // --- run-time state ---
  bool Fixed = false;  // welded to a body
  engine::Ref<engine::Rigidbody> rigid;
  engine::Ref<engine::FixedJoint> fJoint;
};
