#pragma once
// BaseNPCLogic: what every character brain shares. It keeps the character's health, alive flag
// and strength, turns the damage reports of the CommonNPCTriggers on its main object into lost
// health and strength, keeps a navigation agent ("NavMeshAgent", a child object) at most
// kLeashDistance ahead of the body, turns a walking order into a spin of the locomotion sphere
// and a lean of the body, and kills the character (limp ragdoll, no sphere) when its health is
// gone or it tilts past behaviour.maxAngle.
//
// A brain derives from it, calls InitBaseLogic() on its first update and UpdateNPC() at the
// start of each update. Everything is looked up once, in InitBaseLogic; a missing part (no
// GameData object, no navigation system, no rig yet) leaves that reference null and the
// operations that need it do nothing.
//
// Damage is subtracted whenever it arrives, dead or alive; health is tested only once per frame
// in UpdateNPC, and only while alive, so damage after death changes nothing else.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "npc/NPCBehaviour.h"
#include "npc/NPCDamageTuning.h"
#include "npc/NPCStatus.h"

namespace engine {
class NavMeshAgent;
class Rigidbody;
}  // namespace engine
class BaseGameLogic;
class CommonNPCTriggers;
class GameData;
class LocoMotionSphereAnimator;
class ZovActiveRagdollPhysics;

class BaseNPCLogic : public engine::Component {
  ZOV_COMPONENT(BaseNPCLogic)
 public:
  static constexpr const char* kAgentName = "NavMeshAgent";
  static constexpr float kAgentRadius = 0.25f;   // m: the clearance from walls the agent walks with
  // m: other characters' agents keep this far from this one's: about half the body's width with
  // the arms hanging, wider than the wall clearance.
  static constexpr float kAvoidanceRadius = 0.45f;
  static constexpr float kLeashDistance = 0.5f;  // m the agent may run ahead of the body
  static constexpr float kLeanPerSpin = 0.5f;    // degrees of lean per rad/s of sphere spin
  static constexpr float kTurnMinDistance = 0.05f;  // m of horizontal offset needed to turn

  void visit(engine::FieldVisitor& v) override;

  // --- overridable operations ---
  // Turns the animated model about y to face `point` (horizontally); the body follows.
  virtual void TurnTowards(const engine::Vec3& point);
  // Walks after the agent towards targetPos at Speed (sphere spin per metre the agent is ahead,
  // per unit of scale length); stops when targetPos is within minDistance and inSight.
  virtual void MoveTowardsTarget(const engine::Vec3& targetPos, float Speed, bool inSight);
  // Spins the locomotion sphere at angularVelocity (rad/s, world) and leans the body into it.
  virtual void SetTragetAngularVelocity(const engine::Vec3& angularVelocity);
  // Stands still (destination = own position, agent back on the body).
  virtual void Attacking(engine::Transform* target);
  virtual void WhileNotAttacking() {}
  virtual void OnNPCGotHit();
  // Final: the sphere animator off, trackers off (limp), alive false, the sphere destroyed.
  virtual void OnNPCKilled();
  virtual void OnNPCGotShot();
  virtual void OnNPCGotKnifed();

  // --- fixed operations ---
  void InitBaseLogic();
  void UpdateNPC();
  void UpdateHealth();

  // Combined tilt of a local rotation (degrees): the root of the sum of squares of its Euler x
  // and z, each wrapped into [-180, 180].
  static float tiltOf(const engine::Quat& localRotation);

  // --- fields, in declaration order ---
  NPCStatus status;
  NPCBehaviour behaviour;
  NPCDamageTuning damageTuning;
  engine::Ref<engine::Transform> player;      // parent of the "MainCamera" object
  engine::Ref<engine::Transform> playerHead;  // the "MainCamera" object
  engine::Ref<engine::NavMeshAgent> agent;    // on the "NavMeshAgent" child
  engine::Ref<engine::Rigidbody> rigid;       // the main object's
  engine::Ref<ZovActiveRagdollPhysics> ragdoll;
  engine::Ref<engine::Rigidbody> locoMotionSphere;  // null from death on
  engine::Ref<engine::Transform> mainAnchor;        // the upright tracker's target, once known
  float strength = 1;                               // [0, 1], copied into the rig every frame
  engine::Ref<GameData> gameData;
  engine::Ref<BaseGameLogic> gameLogic;

 protected:
  bool baseInitialised() const { return initialised_; }

 private:
  // InitBaseLogic has run. Not reflected: a copy subscribes its own handlers.
  bool initialised_ = false;
};
