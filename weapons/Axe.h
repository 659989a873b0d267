#pragma once
// Axe: a blade that sticks when it enters a chosen layer fast enough. Its blade trigger volume
// (AxeTrigger) arms it on entering an object of AxeMask; in the first physics step after that
// in which the axe moves faster than MinLinear (m/s) or spins faster than MinAngular (rad/s),
// the axe stops dead and is welded by a fixed joint to the body it entered (or to the world
// for an object without a body). The weld breaks when it carries more than BreakingForce (N)
// or BreakingTorque (N m), measured as force whatever the physics step length; it goes when
// the blade leaves the object. A broken weld is made again only if the axe, still inside,
// moves fast enough again.
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class AxeTrigger;

class Axe final : public engine::Component {
  ZOV_COMPONENT(Axe)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // --- settings ---
  float GrabBlockTime = 0;      // not read
  float MinAngular = 45;        // rad/s
  float MinLinear = 2;          // m/s
  float BreakingForce = 100;    // N
  float BreakingTorque = 100;   // N m
  int AxeMask = 0;              // layers the axe sticks in
  engine::Ref<AxeTrigger> axeTrigger;
  // --- run-time state ---
  engine::Ref<engine::Rigidbody> rigid;
  engine::Ref<engine::FixedJoint> fJoint;
};
