#include "ragdoll/RagdollTest.h"

#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "ragdoll/ZovActiveRagdoll.h"

#include <algorithm>

namespace ZovRagdoll {

void RagdollTest::onFirstUpdate() {
  ragdoll = gameObject().getComponent<ZovActiveRagdoll>();
  if (ragdoll && ragdoll->animated) animator = ragdoll->animated->gameObject().getComponent<engine::Animator>();
}

void RagdollTest::knockDown() {
  ZovActiveRagdoll& r = *ragdoll;
  RagdollBone* hips = r.hips();
  r.SetRagdollActive(false);
  auto& j = gameObject().addComponent<engine::ConfigurableJoint>();
  using M = engine::ConfigurableJointMotion;
  j.xMotion = j.yMotion = j.zMotion = M::Locked;
  if (hips && hips->rb) j.setConnectedBody(hips->rb.get());
  j.apply();
  cJoint = &j;
  standY = transform().position().y;
  r.SetMultiply(0);
  die = false;
  alive = false;
  // Belly up: lying on the back (the hips' forward axis is the belly's direction).
  const bool onBack = hips && hips->physical && hips->physical->forward().y > 0;
  if (engine::Animator* a = animator.get()) {
    a->setBool(onBack ? "GetUpBack" : "GetUpFront", true);
    a->setSpeed(0.05f);
  }
  justRevived = 0;
}

void RagdollTest::startRevive() {
  ZovActiveRagdoll& r = *ragdoll;
  if (RagdollBone* hips = r.hips(); hips && hips->physical) {
    // The main object comes under the hips (horizontally); the hips, which ride along as its
    // descendants, are put back where they were.
    // It also goes back to the height it stood at: dragged down by the joint while lying, it
    // would keep the animated twin's feet under the floor.
    const engine::Vec3 hipsAt = hips->physical->position();
    transform().setPosition({hipsAt.x, standY, hipsAt.z});
    hips->physical->setPosition(hipsAt);
    // The joint holds the offset it was built with and would pull the main object straight
    // back out from under the hips: it holds the new one instead. It now ties the two
    // horizontally only, and the main object keeps its height: with the height tied too, the
    // twin (a child of the main object) rises with the physical hips as they rise towards it,
    // so the target stays ahead of the body and the legs fling it metres up.
    if (engine::ConfigurableJoint* j = cJoint.get()) {
      j->setAutoConfigureConnectedAnchor(false);
      j->setConnectedAnchor(hips->physical->inverseTransformPoint(transform().position()));
      j->yMotion = engine::ConfigurableJointMotion::Free;
      j->apply();
    }
    if (engine::Rigidbody* body = gameObject().getComponent<engine::Rigidbody>()) {
      heldConstraints = body->constraints();
      body->setConstraints(heldConstraints | engine::FreezePositionY);
    }
    if (hips->boneTracker) hips->boneTracker->ResetTracker();
  }
  reviveCounter = 0;
  revive = true;
  r.SmoothTurnOn(reviveSpeed);
  r.SetReactionOnMain(true);  // jointed to the hips, the twin is out of reach: see there
}

void RagdollTest::onUpdate() {
  ZovActiveRagdoll* r = ragdoll.get();
  if (!r || !r->animated || !r->physical) return;
  const float dt = world().time().deltaTime();
  r->animated->setRotation(r->physical->rotation());
  if (!revive) justRevived += dt;

  const RagdollBone* hips = r->hips();
  const bool knocked = hips && hips->boneTracker && hips->boneTracker->rotationError.magnitude() > maxError;
  if (knocked && justRevived > kUprightGrace) {
    die = true;
    if (!cJoint) knockDown();
  } else {
    die = false;
  }
  if (alive && !revive) return;
  if (!alive && !revive) {
    reviveCounter += dt;
    if (reviveCounter >= timeUntilRevive) startRevive();
    if (!revive) return;
  }
  if (engine::Animator* a = animator.get()) a->setSpeed(std::min(a->speed() + dt * reviveSpeed, 1.0f));
  if (r->IsRagdollActive()) {
    if (engine::Animator* a = animator.get()) {
      a->setBool("GetUpBack", false);
      a->setBool("GetUpFront", false);
    }
    if (engine::ConfigurableJoint* j = cJoint.get()) scene().destroy(j);
    cJoint = nullptr;
    if (engine::Rigidbody* body = gameObject().getComponent<engine::Rigidbody>()) body->setConstraints(heldConstraints);
    r->SetReactionOnMain(false);
    alive = true;
    revive = false;
    justRevived = 0;
  }
}

void RagdollTest::visit(engine::FieldVisitor& v) {
  v.field("maxError", maxError);
  v.state("die", die);
  v.field("alive", alive);
  v.field("revive", revive);
  v.state("animator", animator);
  v.state("ragdoll", ragdoll);
  v.field("reviveSpeed", reviveSpeed);
  v.field("timeUntilRevive", timeUntilRevive);
  v.state("reviveCounter", reviveCounter);
  v.state("cJoint", cJoint);
  v.state("justRevived", justRevived);
  v.state("standY", standY);
  v.state("heldConstraints", heldConstraints);
}

}  // namespace ZovRagdoll
