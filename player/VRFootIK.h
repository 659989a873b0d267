#pragma once
// VRFootIK: plants the avatar's feet, on the avatar next to its animator. Each IK pass:
//   - seated (both leftFottIK and rightFottIK set, by a vehicle): each foot goal takes its seat
//     target's world pose, with the foot's weights; nothing else;
//   - otherwise, for the right then the left foot, a ray from 1 m above the animation's foot
//     goal straight down (1.5 m, layerMask) turns the foot to the ground: its forward is this
//     object's forward projected onto the ground plane, its up the ground normal (a miss
//     leaves the rotation to the animation);
//   - both feet stand at the locomotion ball's height b = ball y + footOffset.y (not at the ray
//     hit), pulled back along `direction` by 10 k m, k = clamp(0.15 - clamp(hips y - b, 0, 1),
//     0, 1): no pull while the hips are 0.15 m or more above b, up to 1.5 m as they reach it.
// Missing parts skip their step: no ball, no placement; no hips bone or direction, no pull.
#include "engine/animation/Animator.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class PlayerController;

class VRFootIK final : public engine::Component {
  ZOV_COMPONENT(VRFootIK)
 public:
  static constexpr float kRayLift = 1.0f;      // m above the foot goal where the ray starts
  // m. The foot goal is the ankle joint, some centimetres above the sole: a ray ending at the
  // goal would never reach the ground under a standing foot, so it reaches 0.5 m below it.
  static constexpr float kRayLength = 1.5f;
  static constexpr float kHipClearance = 0.15f;  // m above b below which the feet pull back
  static constexpr float kPullBack = 10.0f;    // m of pull-back per m of missing clearance

  // The foot's rotation on ground with normal m: looking along `forward` projected onto the
  // plane of m (forward itself when m is zero), with m as up.
  static engine::Quat groundRotation(const engine::Vec3& forward, const engine::Vec3& m);
  // k of the pull-back for hips height c above the ball's foot height (m).
  static float pullBackAmount(float c);

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onIKPass(int layer) override;

  // --- settings ---
  engine::Ref<engine::Transform> direction;  // facing frame for the pull-back
  engine::Vec3 footOffset{};  // m; only y is used: foot height above the ball's centre
  int layerMask = -1;         // what the foot rays may hit
  float rightFootPosWeight = 1, rightFootRotWeight = 1;  // 0..1
  float leftFootPosWeight = 1, leftFootRotWeight = 1;    // 0..1
  // --- run-time state ---
  engine::Ref<engine::Transform> leftFottIK, rightFottIK;  // seat targets (written by vehicles)
  engine::Ref<PlayerController> playerController;  // on the object tagged "Player"
  engine::Ref<engine::Animator> animator;          // on this object
};
