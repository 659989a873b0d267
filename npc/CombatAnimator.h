#pragma once
// CombatAnimator: poses a character's arms for fighting, on top of what its animator plays,
// through the animator's IK pass (it must sit on the Animator's object to receive the pass).
// - Shooting (isShooting): the right hand reaches for shootingTarget (the held gun aims along
//   the line from the hand to it), the left hand rests at its guard position.
// - Boxing: the fists punch alternately at random pauses in [0.2, maxBoxingPauseTime] s; a
//   punch drives the fist from its guard towards the target in 0.2 s and back in 0.2 s.
// - Neither: the goals stay where they were while the weights fade out.
// Hand goal weights change by 0.5 per second (a full fade takes 2 s); the elbow hints always
// weigh 1.
//
// Per frame, only with an animator: "Boxing" (animator bool) = boxing; the weights move; both IK
// targets move onto shootingTarget and turn to look from their hand bone at it, the right one
// then turned by gunRotationOffset (Euler degrees), the left by its mirror (x, -y, -z); then the
// goal positions of the current mode.
//
// Weights stay inside [0, 1] after every frame, not only in the IK pass: an animator that skips
// its pass (no controller, disabled, manual advance) would otherwise let them run on for as long
// as the mode lasts, and the next change would take that much longer than 2 s to fade.
#include "engine/animation/Animator.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "game/GameEnums.h"

#include <array>

class CombatAnimator final : public engine::Component {
  ZOV_COMPONENT(CombatAnimator)
 public:
  static constexpr float kWeightRate = 0.5f;     // per second
  static constexpr float kPunchRate = 5.0f;      // progress per second, out and back
  static constexpr float kMinBoxingPause = 0.2f;  // s

  // One arm, indexed by HandSide.
  struct Arm {
    float boxingProgress = 0;                               // 0 guard .. 1 at the target
    bool punching = false;                                  // a punch is on its way out
    engine::Ref<engine::Transform> ikTarget;                // placed on the target every frame
    engine::Ref<engine::Transform> ikHint;                  // elbow hint
    engine::Ref<engine::Transform> hand;                    // the animator's hand bone
    engine::Ref<engine::Transform> ikTargetAtRestBoxing;    // guard position of the fist
    engine::Vec3 ikPos{};                                   // hand goal position of this frame
    float ikWeight = 0;                                     // goal weight, 0..1
  };

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onIKPass(int layer) override;

  Arm& arm(HandSide s) { return arms[static_cast<int>(s)]; }

  // --- fields, in the order designers see them ---
  bool boxing = false;                  // set by the brain
  bool isShooting = false;              // set by the brain
  engine::Vec3 gunRotationOffset{};     // Euler degrees on the aiming hand (mirrored on the left)
  float maxBoxingPauseTime = 2.0f;      // s, upper bound of the pause between punches
  std::array<Arm, 2> arms;
  float& boxingProgressLeft = arms[0].boxingProgress;
  float& boxingProgressRight = arms[1].boxingProgress;
  bool& leftBoxing = arms[0].punching;
  bool& rightBoxing = arms[1].punching;
  engine::Ref<engine::Animator> animator;  // unset: the one on this object, at first update
  engine::Ref<engine::Transform>& rightHandIKTarget = arms[1].ikTarget;
  engine::Ref<engine::Transform>& leftHandIKTarget = arms[0].ikTarget;
  engine::Ref<engine::Transform>& rightHandIKHint = arms[1].ikHint;
  engine::Ref<engine::Transform>& leftHandIKHint = arms[0].ikHint;
  engine::Ref<engine::Transform>& leftHand = arms[0].hand;
  engine::Ref<engine::Transform>& rightHand = arms[1].hand;
  engine::Ref<engine::Transform>& rightHandIKTargetAtRestBoxing = arms[1].ikTargetAtRestBoxing;
  engine::Ref<engine::Transform>& leftHandIKTargetAtRestBoxing = arms[0].ikTargetAtRestBoxing;
  engine::Ref<engine::Transform> shootingTarget;  // set by the gunman brain: the player's head
  engine::Vec3& rightHandIKPos = arms[1].ikPos;
  engine::Vec3& leftHandIKPos = arms[0].ikPos;
  float& rightHandIKWeight = arms[1].ikWeight;
  float& leftHandIKWeight = arms[0].ikWeight;
  float boxingPauseTime = 0;  // s until the next punch is chosen

 private:
  void moveWeights(float dt);
  void placeTargets();
  void box(float dt);
};
