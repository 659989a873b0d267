#pragma once
// LocoMotionSphereAnimator: turns the spin of a character's locomotion sphere into the walk
// parameters of its animated model, once per frame. The spin (rad/s) is measured in the
// animated model's frame and smoothed; above speedThreshold the character counts as moving,
// the animator plays faster with the spin, and "IsMoving", "DirY" (forward: rolling forward
// spins the sphere about the model's x axis) and "DirX" (sideways: minus the spin about its z
// axis), each clamped to [-1, 1], are set.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace engine {
class Animator;
class Rigidbody;
}  // namespace engine

class LocoMotionSphereAnimator final : public engine::Component {
  ZOV_COMPONENT(LocoMotionSphereAnimator)
 public:
  // Spins shorter than this (rad/s) count as none.
  static constexpr float kStillSpin = 0.01f;

  // After the ordinary per-frame callbacks: a brain orders the sphere's spin in its own update,
  // and the animation follows the spin ordered this frame, not the one before, whichever of the
  // two the host happens to call first.
  static constexpr int kExecutionOrder = 10;

  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return kExecutionOrder; }
  void onUpdate() override;

  float smoothing = 0.25f;            // blend per frame towards the new spin
  float speedThreshold = 0.1f;        // rad/s of smoothed spin above which the character moves
  float animationSpeedFactor = 1;     // playback speed per rad/s of spin while moving
  float animationSpeedOffset = 0.5f;  // playback speed at zero spin while moving
  bool isMoving = false;              // result of the last frame
  engine::Ref<engine::Transform> animated;      // frame the spin is measured in
  engine::Ref<engine::Rigidbody> locoMotionSphere;
  engine::Ref<engine::Animator> animator;       // taken from ZovActiveRagdollPhysics when unset
  engine::Vec3 headsetLocalSpeed;               // rad/s, this frame
  engine::Vec3 smoothLocalSpeed;                // rad/s, smoothed
};
