/*
 * Drives a character that trails a NavMeshAgent child kept just ahead of its body and fires plasma
 * balls on a clock. onFirstUpdate fills the references onUpdate relies on; onUpdate then walks,
 * attacks or holds still, and each choice adjusts the agent. Only afterwards is the agent's offset
 * read to turn and push the body, so that order matters. attackCounter carries the attack cycle
 * between frames, and target is refreshed before attackStep aims at it.
 */
#include "npc/AlienNPCLogik.h"

#include "engine/assets/Instantiate.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/World.h"
#include "engine/scene/Scene.h"
#include "npc/CommonNPCTriggers.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

#include <cmath>

using namespace engine;

void AlienNPCLogik::visit(FieldVisitor& v) {
  v.field("alive", alive);
  v.field("attack", attack);
  v.field("targetPlayer", targetPlayer);
  v.field("attackRadius", attackRadius);
  v.field("attackIntervall", attackIntervall);
  v.field("ballSpeed", ballSpeed);
  v.field("minDistance", minDistance);
  v.field("velocityFactor", velocityFactor);
  v.state("target", target);
  v.state("player", player);
  v.field("headTransform", headTransform);
  v.field("plasmaBallPrefab", plasmaBallPrefab);
  v.field("plasmaEffect", plasmaEffect);
  v.state("agent", agent);
  v.state("rigid", rigid);
  v.state("ragdoll", ragdoll);
  v.state("attackCounter", attackCounter);
  v.field("effectTime", effectTime);
  v.method("OnNPCKilled", this, &AlienNPCLogik::OnNPCKilled);
  v.method("OnNPCGotShot", this, &AlienNPCLogik::OnNPCGotShot);
}

void AlienNPCLogik::onFirstUpdate() {
  if (initialised_) return;
  initialised_ = true;
  if (GameObject* cam = scene().findWithTag("MainCamera")) player = &cam->transform();
  rigid = gameObject().getComponent<Rigidbody>();
  // A copy of a live alien brings its agent child along: reuse it.
  Transform* agentObject = nullptr;
  for (Transform* c : transform().children())
    if (c->gameObject().name() == "NavMeshAgent") agentObject = c;
  if (!agentObject) agentObject = &scene().createObject("NavMeshAgent", &transform()).transform();
  agentObject->setLocalPosition(Vec3{});
  NavMeshAgent* a = agentObject->gameObject().getComponent<NavMeshAgent>();
  if (!a) a = &agentObject->gameObject().addComponent<NavMeshAgent>();
  a->radius = kAgentRadius;
  agent = a;
  ragdoll = gameObject().getComponent<ZovActiveRagdollPhysics>();
  if (auto* triggers = gameObject().getComponent<CommonNPCTriggers>())
    triggers->OnNPCShot.add([this] { OnNPCGotShot(); }, this);
}

void AlienNPCLogik::onUpdate() {
  if (npckind::inert(ragdoll.get())) return;
  // Copied before the alive test, so the triggers' flag keeps following alive on a dead character
  // too.
  if (auto* triggers = gameObject().getComponent<CommonNPCTriggers>()) triggers->alive = alive;
  if (!alive) return;
  target = targetPlayer ? player : Ref<Transform>();
  Transform* t = target.get();
  const float d = t ? distance(transform().position(), t->position()) : INFINITY;
  const float dt = world().time().deltaTime();
  const float chargeStart = attackIntervall - effectTime;
  // With the default times the charge starts at 4.5 s. A target leaving attackRadius at 4.0 s is
  // followed and the cycle is reset; one leaving at 4.7 s pauses the clock there, and the shot
  // needs 0.3 s more in range.
  if (!attack || !t || (d > attackRadius && attackCounter < chargeStart)) {
    walkTowards(t);
    resetAttack();
  } else if (d <= attackRadius) {
    attackStep(dt);
  } else {
    standStill();
  }

  NavMeshAgent* a = agent.get();
  if (!a) return;
  // The scale vector's length is about 1.73 at scale (1, 1, 1), so a full 0.5 m lead counts as
  // 0.87: enough to push the body, too little to face the agent. After standStill the offset is
  // zero and no push follows.
  const Vec3 o = transform().rotation() * a->transform().localPosition() * transform().localScale().magnitude();
  if (o.magnitude() > kFaceAgentLead)
    face(a->transform().position());
  else if (t)
    face(t->position());
  if (o.magnitude() > kPushLead) {
    if (Rigidbody* r = rigid.get()) {
      Vec3 v = r->velocity();
      const Vec3 w = o * velocityFactor;
      // Sizes are compared, whatever the sign. With w.x at 0.4, a body moving at 0.3 goes to 0.7
      // and gets no more until it slows to 0.4 or less.
      if (!(std::fabs(v.x) > std::fabs(w.x))) v.x += w.x;
      if (!(std::fabs(v.z) > std::fabs(w.z))) v.z += w.z;
      r->setVelocity(v);
    }
  }
}

void AlienNPCLogik::walkTowards(const Transform* destination) {
  NavMeshAgent* a = agent.get();
  if (!a) return;
  if (destination && distance(destination->position(), transform().position()) > minDistance) {
    a->setDestination(destination->position());
  } else {
    a->transform().setLocalPosition(Vec3{});
    a->setDestination(transform().position());
  }
  Transform& at = a->transform();
  const Vec3 from = transform().position();
  const Vec3 offset = at.position() - from;
  const float lead = offset.magnitude();
  // An agent 2 m ahead is scaled by 0.25 to 0.5 m in the same direction; the test also keeps the
  // divisor above zero.
  if (lead > kLeashDistance) at.setPosition(from + offset * (kLeashDistance / lead));
}

void AlienNPCLogik::standStill() {
  NavMeshAgent* a = agent.get();
  if (!a) return;
  a->setDestination(transform().position());
  a->transform().setLocalPosition(Vec3{});
}

// Starting from 2.1 brings the first shot 2.9 s after the target comes into range at the default
// interval, while later shots are 5 s apart.
void AlienNPCLogik::resetAttack() {
  attackCounter = kResetCounter;
  if (GameObject* e = plasmaEffect.get()) e->setActive(false);
}

void AlienNPCLogik::attackStep(float dt) {
  standStill();
  attackCounter += dt;
  const float chargeStart = attackIntervall - effectTime;
  GameObject* e = plasmaEffect.get();
  if (attackCounter >= chargeStart && e) {
    e->setActive(true);
    const auto& children = e->transform().children();
    if (!children.empty())
      if (auto* p = children.front()->gameObject().getComponent<ParticleSystem>()) p->play();
    if (auto* s = e->getComponent<AudioSource>(); s && !s->isPlaying()) s->play();
  }
  // A shot sets the clock to 0, so the effect stays on for the first 2 s of the next cycle.
  if (kEffectOffAfter < attackCounter && attackCounter < chargeStart && e) e->setActive(false);
  if (attackCounter >= attackIntervall) {
    if (Transform* t = target.get()) FireAt(t->position());
    attackCounter = 0;
  }
}

void AlienNPCLogik::face(const Vec3& point) {
  Vec3 offset = point - transform().position();
  offset.y = 0;
  if (offset.magnitude() <= 1e-4f) return;
  transform().setRotation(Quat::lookRotation(offset.normalized()));
}

void AlienNPCLogik::FireAt(const Vec3& p) {
  GameObject* prefab = plasmaBallPrefab.get();
  Transform* head = headTransform.get();
  if (!prefab || !head) return;
  // Measured from the main object, not the head, so the ball flies parallel to that line, shifted
  // to the head.
  Vec3 u = p + Vec3{0, kAimRaise, 0} - transform().position();
  if (u.magnitude() <= 1e-5f) return;
  u = u.normalized();
  GameObject& ball = instantiate(*prefab, head->position() + u * kBallOffset, head->rotation());
  if (auto* r = ball.getComponent<Rigidbody>()) r->setVelocity(u * ballSpeed);
  world().destroy(&ball, kBallLife);
}

void AlienNPCLogik::OnNPCGotShot() { OnNPCKilled(); }

// Clearing alive is enough to stop walking and firing, because onUpdate returns before both.
void AlienNPCLogik::OnNPCKilled() {
  alive = false;
  if (ZovActiveRagdollPhysics* r = ragdoll.get()) r->ActivatePhysicsTracker(false);
  if (auto* triggers = gameObject().getComponent<CommonNPCTriggers>()) triggers->alive = false;
}
