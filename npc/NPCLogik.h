#pragma once
// NPCLogik: the brawler. It waits waitTilStart seconds after its first frame, then each frame
// walks after its agent towards the player's rig (when behaviour.targetPlayer), faces the player
// when close (under kFaceDistance) or when it stands, else the next point of its path, and boxes
// (animator bool "Boxing") while the player is within behaviour.attackRadius (when
// behaviour.attack). Its fists hurt through BoxingHand. Dead: its audio source falls silent and
// it does nothing more.
#include "engine/animation/Animator.h"
#include "engine/scene/Ref.h"
#include "npc/BaseNPCLogic.h"
#include "npc/NPCKindSupport.h"

class NPCLogik final : public BaseNPCLogic {
  ZOV_COMPONENT(NPCLogik)
 public:
  static constexpr float kFaceDistance = 3.0f;        // m within which it faces the player
  static constexpr float kAgentOnBodySquared = 1e-10f;  // m^2: the agent sits on the body

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  int executionOrder() const override { return npckind::kBrainExecutionOrder; }

  float speed = 6;                     // walking speed factor handed to MoveTowardsTarget
  float waitTilStart = 1;              // s before the brain starts acting
  float waitTilStartCounter = 0;       // s waited so far
  engine::Ref<engine::Animator> animator;  // unset: the animated model's, at first update
};
