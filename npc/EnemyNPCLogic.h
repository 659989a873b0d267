#pragma once
// EnemyNPCLogic: the gunman. Armed (its gun is held by a fixed joint in the hand) it walks up to
// kArmedMinDistance of the player and, within kArmedAttackRadius, aims (CombatAnimator
// isShooting) and fires at random pauses drawn from [kMinShootingInterval,
// maxShootingInterval]; unarmed it walks in to kUnarmedMinDistance and boxes within
// kUnarmedAttackRadius. Both ranges are written into behaviour every frame. The gun is
// forgotten (and released with UnUseNPC, so its grip colliders return) once its joint is gone,
// checked every frame; on death a gun still known is let go the same way.
//
// Line of sight (for stopping at minDistance): a ray from the main object to the player's head
// on layerMask; the head must lie within kSightRange, and only the stretch up to it counts.
#include "engine/scene/Ref.h"
#include "npc/BaseNPCLogic.h"
#include "npc/CombatAnimator.h"
#include "npc/NPCCarriedGun.h"
#include "npc/NPCKindSupport.h"

#include <cstdint>

class EnemyNPCLogic final : public BaseNPCLogic {
  ZOV_COMPONENT(EnemyNPCLogic)
 public:
  static constexpr float kArmedAttackRadius = 10, kArmedMinDistance = 3;        // m
  static constexpr float kUnarmedAttackRadius = 1, kUnarmedMinDistance = 0.75f;  // m
  static constexpr float kSightRange = 10;           // m
  static constexpr float kFaceDistance = 3;          // m within which it faces the player
  static constexpr float kFaceAgentDistance = 0.1f;  // m the agent must be off the model to face it
  static constexpr float kMinShootingInterval = 0.2f;  // s

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  int executionOrder() const override { return npckind::kBrainExecutionOrder; }

  // The player's head is within kSightRange and nothing on layerMask lies between.
  bool PlayerInSight() const;

  engine::Ref<CombatAnimator> combatAnimator;  // unset: the rig's, at first update
  float speed = 6;                   // walking speed factor
  float maxShootingInterval = 2;     // s, upper bound of the pause between shots
  float shootingInterval = 2;        // s, the current pause
  float shootingCounter = 0;         // s since the last shot
  engine::Ref<NPCCarriedGun> gun;    // the gun in the hand; null once it left it
  int layerMask = 1;                 // layers that block the line of sight (bit n = layer n)

  // Forgets a gun whose joint is gone (knocked or pulled out of the hand), releasing it.
  void DropGunOutOfHand();

 private:
  void shoot(float dt);
};
