#pragma once
// ZovActiveRagdollLocomotion: a test driver that feeds the animated copy of an active ragdoll
// from the device's named axes ("Vertical", "Horizontal") and buttons ("Jump", "Fire1"): in the
// viewer W A S D, Space and the left mouse button. The main object faces the camera's
// horizontal forward and leans 2 degrees per unit of input.
#include "engine/animation/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace ZovRagdoll {

class ZovActiveRagdollLocomotion final : public engine::Component {
  ZOV_COMPONENT(ZovActiveRagdollLocomotion)
 public:
  static constexpr float kLeanPerInput = 2.0f;  // degrees per unit of axis input
  static constexpr float kMovingInput = 0.2f;   // |vertical| + |horizontal| above this is moving

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  engine::Ref<engine::Animator> animator;          // the animated model's, found on first update
  engine::Ref<engine::Animator> physicalAnimator;  // the physical model's, found on first update
  engine::Ref<engine::Transform> cam;              // camera whose forward the body faces
};

}  // namespace ZovRagdoll
