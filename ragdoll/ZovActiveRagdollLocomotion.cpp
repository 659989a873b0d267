/*
 * Reads the input device once per frame, turns and leans this object relative to the camera, then
 * passes the same axis values to the animator that first update looked up through the
 * ZovActiveRagdoll beside it.
 */
#include "ragdoll/ZovActiveRagdollLocomotion.h"

#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/XRSystem.h"
#include "ragdoll/ZovActiveRagdoll.h"

#include <cmath>

namespace ZovRagdoll {

void ZovActiveRagdollLocomotion::onFirstUpdate() {
  if (const auto* r = gameObject().getComponent<ZovActiveRagdoll>()) {
    if (r->animated) animator = r->animated->gameObject().getComponent<engine::Animator>();
    if (r->physical) physicalAnimator = r->physical->gameObject().getComponent<engine::Animator>();
  }
}

void ZovActiveRagdollLocomotion::onUpdate() {
  // Without a device both axes read 0, so the animator is still written and goes to not moving.
  const engine::XRDevice* device = engine::XRSystem::device(world());
  const float vertical = device ? device->axis("Vertical") : 0.0f;
  const float horizontal = device ? device->axis("Horizontal") : 0.0f;
  if (const engine::Transform* c = cam.get()) {
    engine::Vec3 f = c->forward();
    f.y = 0;
    // Looking straight up or down leaves no horizontal heading, so the previous rotation stays.
    if (f.magnitude() > 1e-4f) {
      // Overwrites last frame's rotation, so the leans below never accumulate.
      transform().setRotation(engine::Quat::lookRotation(f.normalized()));
      transform().rotate({1, 0, 0}, kLeanPerInput * vertical);
      transform().rotate({0, 0, 1}, -kLeanPerInput * horizontal);
    }
  }
  if (engine::Animator* a = animator.get()) {
    a->setFloat("DirY", vertical);
    a->setFloat("DirX", horizontal);
    // Inputs add up: 0.15 on both axes gives 0.3, which counts as moving.
    a->setBool("IsMoving", std::fabs(vertical) + std::fabs(horizontal) > kMovingInput);
    a->setBool("Jump", device && device->button("Jump"));
    a->setBool("Boxing", device && device->button("Fire1"));
  }
}

void ZovActiveRagdollLocomotion::visit(engine::FieldVisitor& v) {
  v.state("animator", animator);
  v.state("physicalAnimator", physicalAnimator);
  v.field("cam", cam);
}

}  // namespace ZovRagdoll
