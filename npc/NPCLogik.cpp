/*
 * Drives the brawler in stages: a start delay, the base update, a death check, then walking and
 * boxing from one distance to the player. Each early return keeps the later stages from running,
 * so a waiting or dead character gives no new walking or boxing orders.
 */
#include "npc/NPCLogik.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "npc/NPCKindSupport.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

using namespace engine;

void NPCLogik::visit(FieldVisitor& v) {
  BaseNPCLogic::visit(v);
  v.field("speed", speed);
  v.field("waitTilStart", waitTilStart);
  v.state("waitTilStartCounter", waitTilStartCounter);
  v.field("animator", animator);
}

void NPCLogik::onFirstUpdate() {
  InitBaseLogic();
  if (!animator) animator = npckind::animatorOf(*this);
}

void NPCLogik::onUpdate() {
  if (npckind::inert(ragdoll.get())) return;
  // Equality still waits, so even a delay of 0 skips the first active frame. UpdateNPC is not
  // called during the wait either.
  if (waitTilStartCounter <= waitTilStart) {
    waitTilStartCounter += world().time().deltaTime();
    return;
  }
  UpdateNPC();
  if (!status.alive) {
    npckind::silence(gameObject());
    return;
  }
  Transform* target = player.get();
  if (!target) return;
  const Vec3 playerPos = target->position();
  const float d = distance(transform().position(), playerPos);
  if (behaviour.targetPlayer) {
    MoveTowardsTarget(playerPos, speed, true);
    NavMeshAgent* a = agent.get();
    // With no agent, or one exactly on the body, there is no path direction to face, so the player
    // is used instead.
    const bool standing = !a || (a->transform().position() - transform().position()).sqrMagnitude() < kAgentOnBodySquared;
    TurnTowards(d < kFaceDistance || standing ? playerPos : a->transform().position());
  }
  if (behaviour.attack) {
    TurnTowards(playerPos);
    // Called with false as well, so boxing ends once the player is at or beyond the radius.
    npckind::setBoxing(*this, animator.get(), d < behaviour.attackRadius);
  }
}
