/*
 * Gives the brains shared lookups and small actions. The lookups go from the brain to its ragdoll,
 * then to an animator, then to the CombatAnimator beside it, and yield null as soon as a link is
 * missing. Nothing is cached, so a rig that is completed later is found on the next call.
 */
#include "npc/NPCKindSupport.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "npc/BaseNPCLogic.h"
#include "npc/CombatAnimator.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

using namespace engine;

namespace npckind {

Animator* animatorOf(const BaseNPCLogic& brain) {
  ZovActiveRagdollPhysics* r = brain.ragdoll.get();
  if (!r) return nullptr;
  // An animator set on the ragdoll takes precedence; the search through the animated model is the
  // fallback.
  if (Animator* a = r->animator.get()) return a;
  Transform* model = r->animated.get();
  return model ? model->gameObject().getComponentInChildren<Animator>() : nullptr;
}

// A missing body does not count as inert, so a brain without a ragdoll keeps running.
bool inert(const ZovActiveRagdollPhysics* body) { return body && !body->enabled(); }

CombatAnimator* combatAnimatorOf(const BaseNPCLogic& brain) {
  Animator* a = animatorOf(brain);
  return a ? a->gameObject().getComponent<CombatAnimator>() : nullptr;
}

void setBoxing(const BaseNPCLogic& brain, Animator* animator, bool on) {
  if (animator) {
    animator->setBool("Boxing", on);
    // The speed is touched only when boxing is on; switching off leaves it as it is.
    if (on) animator->setSpeed(1);
  }
  if (CombatAnimator* c = combatAnimatorOf(brain)) {
    c->boxing = on;
    c->isShooting = false;
  }
}

void silence(GameObject& g) {
  AudioSource* s = g.getComponent<AudioSource>();
  if (s && s->isPlaying()) {
    s->loop = false;
    s->stop();
  }
}

bool clearLine(World& world, const Vec3& from, const Vec3& to, float maxDistance, uint32_t layerMask) {
  PhysicsWorld* physics = PhysicsWorld::get(world);
  const Vec3 offset = to - from;
  const float b = offset.magnitude();
  // Range is tested first, so a target 12 m away with a limit of 10 is out of sight even when
  // there is no physics world.
  if (b > maxDistance) return false;
  // Points this close together give no usable ray direction, so the line counts as clear.
  if (!physics || b <= 1e-5f) return true;
  // Only the stretch up to the target: a wall behind the player hides nothing.
  return !physics->raycast(from, offset, b, layerMask, QueryTriggerInteraction::Ignore);
}

}  // namespace npckind
