/*
 * Measures the sphere's spin in the animated model's frame, zeroes tiny values and blends the
 * result over frames. The moving flag and the two direction values come from the blended spin,
 * while playback speed uses this frame's unblended one.
 */
#include "ragdoll/LocoMotionSphereAnimator.h"

#include "engine/animation/Animator.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

using namespace engine;

void LocoMotionSphereAnimator::visit(FieldVisitor& v) {
  v.field("smoothing", smoothing);
  v.field("speedThreshold", speedThreshold);
  v.field("animationSpeedFactor", animationSpeedFactor);
  v.field("animationSpeedOffset", animationSpeedOffset);
  v.state("isMoving", isMoving);
  v.field("animated", animated);
  v.field("locoMotionSphere", locoMotionSphere);
  v.field("animator", animator);
  v.state("headsetLocalSpeed", headsetLocalSpeed);
  v.state("smoothLocalSpeed", smoothLocalSpeed);
}

void LocoMotionSphereAnimator::onUpdate() {
  // Without an animator nothing is computed, so the smoothed spin stays as it was until one is
  // found.
  if (!animator) {
    // The body's animator exists once its set-up ran; the frame that finds it does nothing else.
    if (auto* body = gameObject().getComponent<ZovActiveRagdollPhysics>()) animator = body->animator.get();
    return;
  }
  Animator& a = *animator;
  const Rigidbody* sphere = locoMotionSphere.get();
  const Transform* frame = animated.get();
  // A dead character's sphere is destroyed: it stands still.
  const Vec3 spin = sphere ? sphere->angularVelocity() : Vec3{};
  headsetLocalSpeed = frame ? frame->inverseTransformDirection(spin) : spin;
  if (headsetLocalSpeed.magnitude() < kStillSpin) headsetLocalSpeed = {};
  // The blend is per frame, not scaled by frame time: at 0.25, a spin stepping from 0 to 4 gives
  // 1, then 1.75, then about 2.31.
  smoothLocalSpeed += (headsetLocalSpeed - smoothLocalSpeed) * smoothing;
  isMoving = smoothLocalSpeed.magnitude() > speedThreshold;
  // With the default settings a spin of 2 rad/s plays at 0.5 + 2 * 1 = 2.5; standing still returns
  // to normal speed.
  a.setSpeed(isMoving ? animationSpeedOffset + headsetLocalSpeed.magnitude() * animationSpeedFactor : 1.0f);
  a.setBool("IsMoving", isMoving);
  a.setFloat("DirX", clamp(-smoothLocalSpeed.z, -1.0f, 1.0f));
  a.setFloat("DirY", clamp(smoothLocalSpeed.x, -1.0f, 1.0f));
}
