/*
 * Sets the avatar's foot goals on each animator IK pass. onFirstUpdate finds the animator and the
 * player controller; onIKPass then either copies the seat targets and stops, or first turns the
 * feet by ground rays and afterwards places them at a height taken from the controller's ball.
 */
#include "player/VRFootIK.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "player/PlayerController.h"

#include <algorithm>
#include <limits>

using engine::IKGoal;
using engine::Quat;
using engine::Vec3;

Quat VRFootIK::groundRotation(const Vec3& forward, const Vec3& m) {
  const float mm = engine::dot(m, m);
  // Taking away the part of forward along m leaves a direction in the ground plane; dividing by mm
  // lets m have any ordinary length. Forward (0, 0, 1) on m = (0, 1, 1) gives (0, -0.5, 0.5),
  // downhill along the slope. The threshold keeps a zero m out of the division.
  const Vec3 along = mm < std::numeric_limits<float>::min() ? forward : forward - m * (engine::dot(forward, m) / mm);
  return Quat::lookRotation(along, m);
}

// Hips 0.05 m above b give 0.1, a pull of 1 m; at 0.2 m the difference is negative and becomes 0.
float VRFootIK::pullBackAmount(float c) { return std::clamp(kHipClearance - std::clamp(c, 0.0f, 1.0f), 0.0f, 1.0f); }

void VRFootIK::onFirstUpdate() {
  if (!animator) animator = gameObject().getComponent<engine::Animator>();
  if (!playerController)
    if (engine::GameObject* player = scene().findWithTag("Player")) playerController = player->getComponent<PlayerController>();
}

void VRFootIK::onIKPass(int /*layer*/) {
  engine::Animator* a = animator.get();
  if (!a) return;
  // The two feet, right first (the order goals are set in).
  struct Foot {
    IKGoal goal;
    float posWeight, rotWeight;
    const engine::Transform* seat;
  };
  const Foot feet[2] = {{IKGoal::RightFoot, rightFootPosWeight, rightFootRotWeight, rightFottIK.get()},
                        {IKGoal::LeftFoot, leftFootPosWeight, leftFootRotWeight, leftFottIK.get()}};

  // One seat target alone is not enough; both feet then take the ground path.
  if (feet[0].seat && feet[1].seat) {
    for (const Foot& f : feet) {
      a->setIKPositionWeight(f.goal, f.posWeight);
      a->setIKRotationWeight(f.goal, f.rotWeight);
      a->setIKPosition(f.goal, f.seat->position());
      a->setIKRotation(f.goal, f.seat->rotation());
    }
    return;
  }

  Vec3 animated[2];
  engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world());
  const Vec3 forward = transform().forward();
  for (int i = 0; i < 2; ++i) {
    const Foot& f = feet[i];
    // Read before any position goal is set, since the placement below keeps the animation's x and
    // z.
    animated[i] = a->getIKPosition(f.goal);
    engine::RaycastHit hit;
    if (physics && physics->raycast(animated[i] + Vec3{0, kRayLift, 0}, Vec3{0, -1, 0}, hit, kRayLength,
                                    static_cast<uint32_t>(layerMask))) {
      a->setIKRotationWeight(f.goal, f.rotWeight);
      a->setIKRotation(f.goal, groundRotation(forward, hit.normal));
    }
  }

  const PlayerController* walker = playerController.get();
  const engine::Rigidbody* ball = walker ? walker->locomotionSpinner.get() : nullptr;
  // Rotations set above stay in force even without a ball.
  if (!ball) return;
  const float b = ball->transform().position().y + footOffset.y;
  Vec3 v{};
  const engine::Transform* hips = a->boneTransform(engine::HumanBone::Hips);
  // The minus sign sends the feet behind the facing direction; without facing or hips, v stays
  // zero.
  if (const engine::Transform* facing = direction.get(); facing && hips)
    v = facing->forward() * (-kPullBack * pullBackAmount(hips->position().y - b));
  for (int i = 0; i < 2; ++i) {
    a->setIKPositionWeight(feet[i].goal, feet[i].posWeight);
    a->setIKPosition(feet[i].goal, {animated[i].x + v.x, b + v.y, animated[i].z + v.z});
  }
}

void VRFootIK::visit(engine::FieldVisitor& v) {
  v.field("direction", direction);
  v.field("footOffset", footOffset);
  v.field("layerMask", layerMask);
  v.field("rightFootPosWeight", rightFootPosWeight);
  v.field("rightFootRotWeight", rightFootRotWeight);
  v.field("leftFootPosWeight", leftFootPosWeight);
  v.field("leftFootRotWeight", leftFootRotWeight);
  v.state("leftFottIK", leftFottIK);
  v.state("rightFottIK", rightFottIK);
  v.state("playerController", playerController);
  v.state("animator", animator);
}
