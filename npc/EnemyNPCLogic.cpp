/*
 * Runs the gunman's frame: base update, death check, gun check, then movement and attack from one
 * measured distance to the player. The order matters, because the gun check decides which radius
 * and stopping distance are in behaviour before walking and attacking use them. Poses are
 * requested through flags on the CombatAnimator, while shots go to the gun directly.
 */
#include "npc/EnemyNPCLogic.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "npc/NPCKindSupport.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

using namespace engine;

void EnemyNPCLogic::visit(FieldVisitor& v) {
  BaseNPCLogic::visit(v);
  v.field("combatAnimator", combatAnimator);
  v.field("speed", speed);
  v.field("maxShootingInterval", maxShootingInterval);
  v.field("shootingInterval", shootingInterval);
  v.state("shootingCounter", shootingCounter);
  v.field("gun", gun);
  v.field("layerMask", layerMask);
}

void EnemyNPCLogic::onFirstUpdate() {
  InitBaseLogic();
  // A CombatAnimator assigned beforehand is kept; the rig is searched only when none is set.
  if (!combatAnimator) combatAnimator = npckind::combatAnimatorOf(*this);
  if (CombatAnimator* c = combatAnimator.get()) c->shootingTarget = playerHead;
}

bool EnemyNPCLogic::PlayerInSight() const {
  Transform* head = playerHead.get();
  return head && npckind::clearLine(world(), transform().position(), head->position(), kSightRange,
                                    static_cast<uint32_t>(layerMask));
}

void EnemyNPCLogic::onUpdate() {
  if (npckind::inert(ragdoll.get())) return;
  UpdateNPC();
  if (!status.alive) {
    if (NPCCarriedGun* g = gun.get()) g->UnUseNPC();
    // This branch runs every frame after death; clearing the reference makes UnUseNPC run only
    // once.
    gun = nullptr;
    npckind::silence(gameObject());
    return;
  }
  // Must come before armed is read, so that a gun lost since the last frame switches the ranges at
  // once. With the player 5 m away, an armed character shoots, while an unarmed one has no attack
  // in reach.
  DropGunOutOfHand();
  const bool armed = gun.get() != nullptr;
  behaviour.attackRadius = armed ? kArmedAttackRadius : kUnarmedAttackRadius;
  behaviour.minDistance = armed ? kArmedMinDistance : kUnarmedMinDistance;
  Transform* target = player.get();
  if (!target) return;
  const Vec3 playerPos = target->position();
  const float d = distance(transform().position(), playerPos);
  if (behaviour.targetPlayer) {
    MoveTowardsTarget(playerPos, speed, PlayerInSight());
    if (d < kFaceDistance) {
      TurnTowards(playerPos);
    } else if (NavMeshAgent* a = agent.get()) {
      ZovActiveRagdollPhysics* r = ragdoll.get();
      Transform* model = r ? r->animated.get() : nullptr;
      const Vec3 from = model ? model->position() : transform().position();
      // An agent sitting almost on the model gives no usable direction, so no turn is asked for
      // then.
      if (distance(a->transform().position(), from) > kFaceAgentDistance) TurnTowards(a->transform().position());
    }
  }
  if (behaviour.attack) {
    CombatAnimator* c = combatAnimator.get();
    if (d < behaviour.attackRadius) {
      if (armed) {
        if (c) {
          c->boxing = false;
          c->isShooting = true;
        }
        // Called only within the attack radius, so shootingCounter stands still while the player
        // is farther off and resumes from the same value. It does not depend on a CombatAnimator
        // being there.
        shoot(world().time().deltaTime());
      } else if (c) {
        c->boxing = true;
        c->isShooting = false;
      }
    } else if (c) {
      // Both flags are cleared out of range, otherwise the last pose would stay on after the
      // player walks away.
      c->boxing = false;
      c->isShooting = false;
    }
  }
}

void EnemyNPCLogic::shoot(float dt) {
  DropGunOutOfHand();
  NPCCarriedGun* g = gun.get();
  if (!g) return;
  shootingCounter += dt;
  // Time past the interval is dropped, not carried over: at 2.01 s against an interval of 2 the
  // shot is requested and counting restarts from 0.
  if (shootingCounter > shootingInterval) {
    g->RequestChamberedShot();
    shootingCounter = 0;
    shootingInterval = world().random().range(kMinShootingInterval, maxShootingInterval);
  }
}

void EnemyNPCLogic::DropGunOutOfHand() {
  NPCCarriedGun* g = gun.get();
  if (!g || g->HeldByJoint()) return;
  // Released as at death, so the dropped gun's grip colliders come back and the player can
  // take it; with its joint already gone that is all UnUseNPC does.
  g->UnUseNPC();
  gun = nullptr;
}
