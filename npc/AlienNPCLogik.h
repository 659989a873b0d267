#pragma once
// AlienNPCLogik: a simpler brain that pushes its main body with velocity changes (no sphere
// spin) after a navigation agent, charges a plasma effect and fires plasma balls, and dies from
// a single shot. It is not a BaseNPCLogic: no health, strength or tilt death.
//
// Per frame while alive, with d the distance to the target (the player's head while
// targetPlayer, else none: with no target it stands and never attacks):
//   - not attacking, or the target beyond attackRadius while the clock is short of the charge
//     (attackCounter < attackIntervall - effectTime): walk towards the target and reset the
//     attack (clock to kResetCounter, effect off);
//   - within attackRadius: stand and run the clock; the effect shows from
//     attackIntervall - effectTime on and goes after kEffectOffAfter; at attackIntervall a
//     ball is fired and the clock restarts from 0;
//   - beyond attackRadius during the last effectTime of a charge: stand, the clock paused.
//   Then it faces the agent (more than kFaceAgentLead ahead, scaled) or the target, as a pure
//   turn of the main object about y, and while the agent leads by more than kPushLead it adds
//   lead * velocityFactor to its horizontal velocity, per axis, unless that axis already moves
//   faster.
// A fired ball leaves headTransform kBallOffset along u, the unit direction from the main object
// to kAimRaise above the target, with velocity u * ballSpeed, and is removed kBallLife later
// (scaled time): spent balls would otherwise pile up, or fall for ever past the floor's edge.
//
// Death (any shot on the CommonNPCTriggers, or OnNPCKilled): alive false, the bone trackers off
// (limp), and the triggers' alive flag cleared so the team registry drops it at once (the flag
// mirrors `alive` every frame, as the other brains keep it).
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "npc/NPCKindSupport.h"

namespace engine {
class NavMeshAgent;
class Rigidbody;
}  // namespace engine
class ZovActiveRagdollPhysics;

class AlienNPCLogik final : public engine::Component {
  ZOV_COMPONENT(AlienNPCLogik)
 public:
  static constexpr float kResetCounter = 2.1f;    // s the clock restarts from when not attacking
  static constexpr float kEffectOffAfter = 2.0f;  // s into the cycle the effect is off again
  static constexpr float kFaceAgentLead = 2.0f;   // m (scaled) of agent lead to face the agent
  static constexpr float kPushLead = 0.5f;        // m (scaled) of agent lead to push the body
  static constexpr float kBallOffset = 0.5f;      // m before headTransform a ball appears
  static constexpr float kAimRaise = 1.0f;        // m above the target the shot aims
  static constexpr float kBallLife = 10.0f;       // s a fired ball exists
  static constexpr float kAgentRadius = 0.25f;    // m
  static constexpr float kLeashDistance = 0.5f;   // m the agent may run ahead

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  int executionOrder() const override { return npckind::kBrainExecutionOrder; }

  void OnNPCKilled();
  void OnNPCGotShot();
  // Spawns a plasma ball aimed at p (see above).
  void FireAt(const engine::Vec3& p);

  bool alive = true;
  bool attack = false;
  bool targetPlayer = false;
  float attackRadius = 5;       // m
  float attackIntervall = 5;    // s between plasma shots
  float ballSpeed = 5;          // m/s
  float minDistance = 2.5f;     // m
  float velocityFactor = 0.5f;  // m/s added per frame per metre of agent lead
  engine::Ref<engine::Transform> target;  // the player's head while targetPlayer
  engine::Ref<engine::Transform> player;  // the "MainCamera" object
  engine::Ref<engine::Transform> headTransform;     // where balls leave the body
  engine::Ref<engine::GameObject> plasmaBallPrefab;  // template with a rigid body
  engine::Ref<engine::GameObject> plasmaEffect;      // charge effect (particles on its first child)
  engine::Ref<engine::NavMeshAgent> agent;           // on the "NavMeshAgent" child
  engine::Ref<engine::Rigidbody> rigid;
  engine::Ref<ZovActiveRagdollPhysics> ragdoll;
  float attackCounter = 0;  // s, attack cycle clock
  float effectTime = 0.5f;  // s before a shot the charge shows

 private:
  void walkTowards(const engine::Transform* destination);
  void standStill();
  void resetAttack();
  void attackStep(float dt);
  void face(const engine::Vec3& point);
  bool initialised_ = false;
};
