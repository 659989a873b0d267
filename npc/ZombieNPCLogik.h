#pragma once
// ZombieNPCLogik: follows the player only while it sees them. Each frame: when targetPlayer it
// walks after its agent towards the player's rig and faces it; when attack it boxes (animator
// bool "Boxing", status.isAttacking) while the player is within behaviour.attackRadius; then it
// looks for the player's head and sets targetPlayer to what it saw. Sounds on `source`, never
// cut off except at the moment of noticing: while it sees the player, the attacking or walking
// clip when the source is quiet; else the idle clip when quiet. Dead: silent, nothing more.
//
// Sight from the eye, kEyeHeight above the main object, to the head at distance b:
//   - within kNearSight the player is always seen (felt);
//   - the head more than about 29 degrees off the model's facing (|u - f| >= kFacingTolerance
//     for the unit directions) is not seen beyond kNearSight;
//   - else a ray on layerMask: seen when it hits nothing up to the head, or hits within
//     kHitTolerance of it (the player's own colliders). Only the stretch up to the head (plus
//     the tolerance) is cast, and a head beyond kSightRange is not seen: the ray's reach is the
//     limit of sight, so walls past its end still hide the player.
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "npc/BaseNPCLogic.h"
#include "npc/NPCKindSupport.h"

#include <string>

class ZombieNPCLogik final : public BaseNPCLogic {
  ZOV_COMPONENT(ZombieNPCLogik)
 public:
  static constexpr float kEyeHeight = 1.6f;        // m above the main object
  static constexpr float kNearSight = 1.0f;        // m
  static constexpr float kFacingTolerance = 0.5f;  // |u - f| at or above this: out of view
  static constexpr float kSightRange = 25.0f;      // m
  static constexpr float kHitTolerance = 0.2f;     // m around the head that counts as the player

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  int executionOrder() const override { return npckind::kBrainExecutionOrder; }

  // The sight test above, now.
  bool PlayerInSight() const;

  std::string attackingClip, idleClip, walingClip;  // clip names
  float speed = 6;            // walking speed factor
  int layerMask = 1;          // layers that block sight (bit n = layer n)
  engine::Ref<engine::AudioSource> source;   // the main object's
  engine::Ref<engine::Transform> cam;        // the "MainCamera" object
  engine::Ref<engine::Animator> animator;    // the rig's
};
