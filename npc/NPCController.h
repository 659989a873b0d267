#pragma once
// NPCController: a keyboard driver for testing a character. Every physics step it reads the
// default axes "Horizontal" and "Vertical" and, beyond a small dead zone, spins the character's
// locomotion sphere through the brain on the same object (factor rad/s per unit of input);
// inside the dead zone it stops the spin. The axes map as a walking order does
// (MoveTowardsTarget): a spin about x rolls the sphere forward (+z), a spin about -z rolls it
// right (+x), so "Vertical" (forward) spins about x and "Horizontal" (right) about -z.
#include "engine/scene/Component.h"

class NPCController final : public engine::Component {
  ZOV_COMPONENT(NPCController)
 public:
  static constexpr float kDeadZone = 0.1f;  // input length at or below which it counts as none

  void visit(engine::FieldVisitor& v) override;
  void onPhysicsStep() override;

  float factor = 100;  // rad/s of sphere spin per unit of input
};
