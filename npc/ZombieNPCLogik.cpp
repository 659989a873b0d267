/*
 * Drives a character that chases the player only while it can see them. Each frame acts first and
 * looks last: movement and boxing use the targetPlayer flag left by the previous look, then the
 * sight test rewrites it for the next frame. The attack flag set on the way picks the clip for the
 * same frame's sound.
 */
#include "npc/ZombieNPCLogik.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "npc/NPCKindSupport.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

using namespace engine;

void ZombieNPCLogik::visit(FieldVisitor& v) {
  BaseNPCLogic::visit(v);
  v.field("attackingClip", attackingClip);
  v.field("idleClip", idleClip);
  v.field("walingClip", walingClip);
  v.field("speed", speed);
  v.field("layerMask", layerMask);
  v.state("source", source);
  v.state("cam", cam);
  v.state("animator", animator);
}

void ZombieNPCLogik::onFirstUpdate() {
  InitBaseLogic();
  if (GameObject* c = scene().findWithTag("MainCamera")) cam = &c->transform();
  source = gameObject().getComponent<AudioSource>();
  animator = npckind::animatorOf(*this);
}

bool ZombieNPCLogik::PlayerInSight() const {
  Transform* head = cam.get();
  if (!head) return false;
  const Vec3 eye = transform().position() + Vec3{0, kEyeHeight, 0};
  const Vec3 offset = head->position() - eye;
  const float b = offset.magnitude();
  // With the head right at the eye, u stays zero instead of dividing by zero; |u - f| is then 1,
  // over the tolerance, and near gives the answer.
  const Vec3 u = b > 0.00001f ? offset / b : Vec3{};
  const bool near = b < kNearSight;
  ZovActiveRagdollPhysics* r = ragdoll.get();
  Transform* model = r ? r->animated.get() : nullptr;
  const Vec3 f = model ? model->forward() : transform().forward();
  // For unit vectors |u - f| is 2 sin(angle / 2), so 0.5 is reached at 2 asin(0.25), about 29
  // degrees.
  if ((u - f).magnitude() >= kFacingTolerance) return near;
  if (b > kSightRange) return near;
  PhysicsWorld* physics = PhysicsWorld::get(world());
  RaycastHit hit;
  if (!physics || b <= 0.00001f ||
      !physics->raycast(eye, u, hit, b + kHitTolerance, static_cast<uint32_t>(layerMask), QueryTriggerInteraction::Ignore))
    return true;
  // With the head 10 m away the ray runs 10.2 m: a hit at 9.9 m counts as the player, a hit at 6 m
  // is something in between and hides them.
  if (hit.distance > b - kHitTolerance) return true;  // it struck the player
  return near;
}

void ZombieNPCLogik::onUpdate() {
  if (npckind::inert(ragdoll.get())) return;
  UpdateNPC();
  if (!status.alive) {
    npckind::silence(gameObject());
    return;
  }
  Transform* target = player.get();
  if (target) {
    const Vec3 playerPos = target->position();
    if (behaviour.targetPlayer) {
      MoveTowardsTarget(playerPos, speed, true);
      TurnTowards(playerPos);
    }
    if (behaviour.attack) {
      const bool close = distance(transform().position(), playerPos) < behaviour.attackRadius;
      npckind::setBoxing(*this, animator.get(), close);
      status.isAttacking = close;
    }
  }
  AudioSource* s = source.get();
  if (PlayerInSight()) {
    if (s && !s->isPlaying()) {
      const std::string& clip = status.isAttacking ? attackingClip : walingClip;
      if (!clip.empty()) s->playOneShot(clip);
    }
    // targetPlayer still holds the earlier result here, so this stop comes only at the moment of
    // noticing. Writing the flag first would lose that moment and leave the idle clip playing.
    if (!behaviour.targetPlayer && s) s->stop();
    behaviour.targetPlayer = true;
  } else {
    if (s && !s->isPlaying() && !idleClip.empty()) s->playOneShot(idleClip);
    behaviour.targetPlayer = false;
  }
}
