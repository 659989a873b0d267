/*
 * Turns damage reports and walking orders into the state of a physical character. Reports only
 * change health and strength; UpdateNPC later judges health and tilt, and both lead to
 * OnNPCKilled. Walking passes from the navigation agent's offset through MoveTowardsTarget to
 * SetTragetAngularVelocity, which spins the sphere and leans the body. InitBaseLogic must run
 * first, since it finds the parts and subscribes the handlers, and UpdateNPC must run each frame
 * to hold the agent on its leash and pass strength to the rig.
 */
#include "npc/BaseNPCLogic.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/GameData.h"
#include "npc/BaseGameLogic.h"
#include "npc/CommonNPCTriggers.h"
#include "ragdoll/LocoMotionSphereAnimator.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {
// 350 becomes -10 and -190 becomes 170. fmod keeps the sign of its input, hence the correction for
// negative results; exactly 180 comes out as -180.
float wrap180(float deg) {
  float a = std::fmod(deg + 180.0f, 360.0f);
  if (a < 0) a += 360.0f;
  return a - 180.0f;
}
}  // namespace

void BaseNPCLogic::visit(FieldVisitor& v) {
  v.field("status", status);
  v.field("behaviour", behaviour);
  v.field("damageTuning", damageTuning);
  v.state("player", player);
  v.state("playerHead", playerHead);
  v.state("agent", agent);
  v.state("rigid", rigid);
  v.state("ragdoll", ragdoll);
  v.state("locoMotionSphere", locoMotionSphere);
  v.state("mainAnchor", mainAnchor);
  v.state("strength", strength);
  v.state("gameData", gameData);
  v.state("gameLogic", gameLogic);
  v.method("OnNPCGotHit", this, &BaseNPCLogic::OnNPCGotHit);
  v.method("OnNPCKilled", this, &BaseNPCLogic::OnNPCKilled);
  v.method("OnNPCGotShot", this, &BaseNPCLogic::OnNPCGotShot);
  v.method("OnNPCGotKnifed", this, &BaseNPCLogic::OnNPCGotKnifed);
}

float BaseNPCLogic::tiltOf(const Quat& localRotation) {
  const Vec3 e = localRotation.eulerAngles();
  const float x = wrap180(e.x);
  const float z = wrap180(e.z);
  // Local angles of 350 and 30 degrees count as -10 and 30, a tilt of about 31.6. Euler y is left
  // out, so turning on the spot is no tilt.
  return std::sqrt(x * x + z * z);
}

void BaseNPCLogic::InitBaseLogic() {
  // A second run would subscribe the handlers again, and each report would then cost health twice.
  if (initialised_) return;
  initialised_ = true;
  if (GameObject* g = scene().findWithTag(GameData::kTag)) {
    gameData = g->getComponent<GameData>();
    gameLogic = g->getComponent<BaseGameLogic>();
  }
  if (GameObject* cam = scene().findWithTag("MainCamera")) {
    playerHead = &cam->transform();
    player = cam->transform().parent();
  }
  rigid = gameObject().getComponent<Rigidbody>();

  // A copy of a live character brings its agent child along: reuse it rather than add a second.
  Transform* agentObject = nullptr;
  for (Transform* c : transform().children())
    if (c->gameObject().name() == kAgentName) agentObject = c;
  if (!agentObject) {
    GameObject& g = scene().createObject(kAgentName, &transform());
    agentObject = &g.transform();
  }
  agentObject->setLocalPosition(Vec3{});
  NavMeshAgent* a = agentObject->gameObject().getComponent<NavMeshAgent>();
  if (!a) a = &agentObject->gameObject().addComponent<NavMeshAgent>();
  a->radius = kAgentRadius;
  a->avoidanceRadius = kAvoidanceRadius;
  agent = a;

  ragdoll = gameObject().getComponent<ZovActiveRagdollPhysics>();
  if (auto* triggers = gameObject().getComponent<CommonNPCTriggers>()) {
    triggers->OnNPCShot.add([this] { OnNPCGotShot(); }, this);
    triggers->OnNPCKnife.add([this] { OnNPCGotKnifed(); }, this);
    triggers->OnNPCHit.add([this] { OnNPCGotHit(); }, this);
    // Copied once here; a later change to damageTuning does not reach the triggers.
    triggers->minImpulseOnCollision = damageTuning.minImpulseOnCollision;
  }
  if (auto* animator = gameObject().getComponent<LocoMotionSphereAnimator>())
    locoMotionSphere = animator->locoMotionSphere.get();
}

void BaseNPCLogic::UpdateNPC() {
  if (NavMeshAgent* a = agent.get()) {
    Transform& t = a->transform();
    const Vec3 from = transform().position();
    const Vec3 offset = t.position() - from;
    const float d = offset.magnitude();
    if (d > kLeashDistance) t.setPosition(from + offset * (kLeashDistance / d));
  }
  if (auto* triggers = gameObject().getComponent<CommonNPCTriggers>()) triggers->alive = status.alive;
  UpdateHealth();
  // UpdateHealth may just have killed the character, so alive is tested again before the tilt can
  // do so.
  if (status.alive && tiltOf(transform().localRotation()) > behaviour.maxAngle) OnNPCKilled();
  // With strength 0.2 and a hitRecoverySpeed of 0.5, full strength is back after 1.6 s. The clamp
  // also bounds whatever OnNPCGotHit stored.
  strength = std::clamp(strength + world().time().deltaTime() * damageTuning.hitRecoverySpeed, 0.0f, 1.0f);
  if (ZovActiveRagdollPhysics* r = ragdoll.get()) r->strength = strength;
}

void BaseNPCLogic::UpdateHealth() {
  if (status.health <= 0 && status.alive) OnNPCKilled();
}

void BaseNPCLogic::TurnTowards(const Vec3& point) {
  ZovActiveRagdollPhysics* r = ragdoll.get();
  Transform* model = r ? r->animated.get() : nullptr;
  if (!model) return;
  Vec3 offset = point - transform().position();
  offset.y = 0;
  if (offset.magnitude() > kTurnMinDistance) model->setLocalRotation(Quat::lookRotation(offset.normalized()));
}

void BaseNPCLogic::MoveTowardsTarget(const Vec3& targetPos, float Speed, bool inSight) {
  NavMeshAgent* a = agent.get();
  if (!a) return;
  Vec3 destination = targetPos;
  // Being close is not enough: without sight of the target the character keeps walking. Recentring
  // the agent makes the offset below zero, which also brings the spin to zero.
  if (distance(transform().position(), targetPos) <= behaviour.minDistance && inSight) {
    a->transform().setLocalPosition(Vec3{});
    destination = transform().position();
  }
  a->setDestination(destination);
  const Vec3 d = transform().rotation() * a->transform().localPosition();
  const float s = transform().localScale().magnitude();
  // Rolling towards +z takes a spin about +x, and rolling towards +x one about -z. With the agent
  // 0.5 m ahead on z, scale (1, 1, 1) and Speed 10, the spin is about 8.7 rad/s about x, and the
  // lean about 4.3 degrees.
  SetTragetAngularVelocity(Vec3{d.z * s * Speed, 0, -d.x * s * Speed});
}

// The call that first finds the anchor does not lean the body yet; the sphere is spun either way.
void BaseNPCLogic::SetTragetAngularVelocity(const Vec3& angularVelocity) {
  if (Transform* anchor = mainAnchor.get()) {
    anchor->setLocalRotation(Quat::euler(angularVelocity.x * kLeanPerSpin, 0, angularVelocity.z * kLeanPerSpin));
  } else if (ZovActiveRagdollPhysics* r = ragdoll.get()) {
    // Null until the rig has set itself up (or while it waits disabled): try again next call.
    mainAnchor = r->UprightAnchor();
  }
  if (Rigidbody* sphere = locoMotionSphere.get()) sphere->setAngularVelocity(angularVelocity);
}

void BaseNPCLogic::Attacking(Transform* /*target*/) {
  NavMeshAgent* a = agent.get();
  if (!a) return;
  a->transform().setLocalPosition(Vec3{});
  a->setDestination(transform().position());
}

// Strength is set, not reduced, so quick hits do not add up there, while their damage to health
// does.
void BaseNPCLogic::OnNPCGotHit() {
  strength = damageTuning.strengthOnHit;
  status.health -= damageTuning.damagePerHit;
}

void BaseNPCLogic::OnNPCGotShot() { status.health -= damageTuning.damagePerGunShot; }

void BaseNPCLogic::OnNPCGotKnifed() { status.health -= NPCDamageTuning::kDamagePerKnife; }

void BaseNPCLogic::OnNPCKilled() {
  if (!status.alive) return;
  if (auto* animator = gameObject().getComponent<LocoMotionSphereAnimator>()) animator->setEnabled(false);
  if (ZovActiveRagdollPhysics* r = ragdoll.get()) r->ActivatePhysicsTracker(false);
  status.alive = false;
  // Mirrored at once rather than at the next frame, so the team registry of this frame (it runs
  // after the brains) no longer lists the dead character.
  if (auto* triggers = gameObject().getComponent<CommonNPCTriggers>()) triggers->alive = false;
  // The animator that refers to the sphere is disabled above before the sphere goes; the cleared
  // reference makes later spin orders skip it.
  if (Rigidbody* sphere = locoMotionSphere.get()) world().scene().destroy(&sphere->gameObject());
  locoMotionSphere = nullptr;
}
