/*
 * Takes a rocket from tube entry to launch, driven by rocketLoaded. The tube callbacks set and
 * clear that reference; onUpdate compares it with taken, the state of the previous frame, to run
 * the enter and exit steps once. A loaded rocket first slides on a one-axis joint (cJoint), then,
 * pushed in far enough, is welded by a fixed joint (fJoint). Once it is locked, the trigger of a
 * holding hand launches it, and ResetAll clears the way for the next one.
 */
#include "weapons/RPG.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"
#include "player/VRInput.h"
#include "weapons/RPGRocket.h"
#include "weapons/RPGRocketTriggerZone.h"

using engine::ConfigurableJointMotion;

namespace {

// The rocket a collider belongs to: the first RPGRocket from its object upwards.
RPGRocket* rocketOf(engine::Collider& c) {
  for (engine::Transform* t = &c.transform(); t; t = t->parent())
    if (auto* r = t->gameObject().getComponent<RPGRocket>()) return r;
  return nullptr;
}

}  // namespace

void RPG::visit(engine::FieldVisitor& v) {
  v.state("taken", taken);
  v.state("locked", locked);
  v.state("fire", fire);
  v.field("lockDistance", lockDistance);
  v.field("rocketEnterTransform", rocketEnterTransform);
  v.state("rocketLoaded", rocketLoaded);
  v.state("cJoint", cJoint);
  v.state("fJoint", fJoint);
  v.field("triggerZone", triggerZone);
  v.field("ignoreRPGCollider", ignoreRPGCollider);
  v.state("vrInput", vrInput);
  v.state("grabInteractable", grabInteractable);
  v.method("ResetAll", this, &RPG::ResetAll);
  v.method("OnRocketFired", this, &RPG::OnRocketFired);
}

void RPG::onFirstUpdate() {
  if (engine::GameObject* player = scene().findWithTag("Player")) vrInput = player->getComponent<VRInput>();
  grabInteractable = gameObject().getComponent<ZovGrabInteractable>();
  if (RPGRocketTriggerZone* zone = triggerZone.get()) zone->rpg = this;
}

void RPG::OnTubeEnter(engine::Collider& c) {
  // The first rocket keeps the tube: others are ignored until rocketLoaded is cleared.
  if (rocketLoaded || c.gameObject().name() != kRocketTriggerName) return;
  if (RPGRocket* r = rocketOf(c)) rocketLoaded = r;
}

void RPG::OnTubeExit(engine::Collider& c) {
  if (!rocketLoaded || c.gameObject().name() != kRocketTriggerName) return;
  // Only the loaded rocket's own entry collider unloads it.
  if (rocketOf(c) != rocketLoaded.get()) return;
  // Must come before the reset, because IgnoreColliders finds the rocket through rocketLoaded.
  IgnoreColliders(false);
  rocketLoaded.reset();
}

void RPG::onUpdate() {
  if (rocketLoaded) {
    if (!taken && !fJoint) OnRocketEnterd();
    WhileRocketLoaded();
    // Set after the enter step, which depends on it being false. Firing clears rocketLoaded but
    // leaves taken true, so the next update runs OnRocketExited if the tube is still empty.
    taken = true;
    if (locked) WhileRocketLocked();
  } else {
    if (taken) OnRocketExited();
    taken = false;
  }
}

void RPG::OnRocketEnterd() {
  RPGRocket* rocket = rocketLoaded.get();
  engine::Transform* enter = rocketEnterTransform.get();
  if (!rocket) return;
  if (enter) rocket->transform().setPositionAndRotation(enter->position(), enter->rotation());
  auto* body = rocket->gameObject().getComponent<engine::Rigidbody>();
  // The joint sits on the launcher and leaves just its z axis free, so the rocket can slide along
  // the tube but not turn or shift sideways.
  if (!cJoint && body) {
    auto& joint = gameObject().addComponent<engine::ConfigurableJoint>();
    joint.xMotion = ConfigurableJointMotion::Locked;
    joint.yMotion = ConfigurableJointMotion::Locked;
    joint.zMotion = ConfigurableJointMotion::Free;
    joint.angularXMotion = ConfigurableJointMotion::Locked;
    joint.angularYMotion = ConfigurableJointMotion::Locked;
    joint.angularZMotion = ConfigurableJointMotion::Locked;
    joint.setConnectedBody(body);
    cJoint = &joint;
  }
  IgnoreColliders(true);
}

void RPG::WhileRocketLoaded() {
  RPGRocket* rocket = rocketLoaded.get();
  engine::Transform* enter = rocketEnterTransform.get();
  if (!rocket || !enter) return;
  // Measured in the launcher's own axes, so aiming does not change the result. The rocket has to
  // move towards local -z: with a lockDistance of 0.1, a d.z of -0.12 locks, while -0.05 or +0.12
  // does not.
  const engine::Vec3 d = transform().inverseTransformDirection(rocket->transform().position() - enter->position());
  if (-d.z > lockDistance) {
    if (!locked) OnRocketLocked();
    // The lock holds even if the distance shrinks again; ResetAll or OnRocketExited clears it.
    locked = true;
  }
}

// Swaps the slide for a weld at the depth the rocket has reached. The slide joint goes first so
// that two joints do not hold the same body, and an existing weld is kept rather than doubled.
void RPG::OnRocketLocked() {
  if (engine::ConfigurableJoint* j = cJoint.get()) scene().destroyImmediate(j);
  cJoint.reset();
  RPGRocket* rocket = rocketLoaded.get();
  auto* body = rocket ? rocket->gameObject().getComponent<engine::Rigidbody>() : nullptr;
  if (!body || fJoint) return;
  auto& joint = gameObject().addComponent<engine::FixedJoint>();
  joint.setConnectedBody(body);
  fJoint = &joint;
}

void RPG::WhileRocketLocked() {
  if (engine::ConfigurableJoint* j = cJoint.get()) scene().destroyImmediate(j);
  cJoint.reset();
  // Reached in the same update that sets the lock, so a trigger that reads pressed at that moment
  // fires at once.
  checkInputs();
  if (fire) {
    OnRocketFired();
    fire = false;
  }
}

void RPG::checkInputs() {
  VRInput* in = vrInput.get();
  ZovGrabInteractable* grab = grabInteractable.get();
  if (!in || !grab) return;
  // The pressed trigger must belong to a hand that holds the launcher: with just the left hand on
  // it, the right trigger does nothing.
  if ((in->TriggerPressedL && grab->leftGrabbed) || (in->TriggerPressedR && grab->rightGrabbed)) fire = true;
}

void RPG::OnRocketFired() {
  // The launch comes before ResetAll, which drops the reference to the rocket.
  if (RPGRocket* rocket = rocketLoaded.get()) rocket->OnLunch();
  ResetAll();
}

void RPG::destroyJoints() {
  if (engine::FixedJoint* j = fJoint.get()) scene().destroyImmediate(j);
  if (engine::ConfigurableJoint* j = cJoint.get()) scene().destroyImmediate(j);
  fJoint.reset();
  cJoint.reset();
}

// Forgets the rocket and frees it from both joints. Collision pairs ignored at loading stay
// ignored, and taken is left for onUpdate to settle.
void RPG::ResetAll() {
  locked = false;
  fire = false;
  destroyJoints();
  rocketLoaded.reset();
}

void RPG::OnRocketExited() {
  // The rocket left (or is gone): the slide joint goes, and so do the weld and the lock of a
  // rocket that was locked, so that the next rocket loads afresh and is not fired by the lock
  // this one left behind.
  destroyJoints();
  locked = false;
  fire = false;
}

// Works on the rocket in rocketLoaded, so it does nothing once that is cleared. Each launcher
// collider is paired with each rocket collider, and empty entries in either list are skipped.
void RPG::IgnoreColliders(bool ignore) {
  RPGRocket* rocket = rocketLoaded.get();
  engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world());
  if (!rocket || !physics) return;
  for (const engine::Ref<engine::Collider>& a : ignoreRPGCollider) {
    if (!a) continue;
    for (const engine::Ref<engine::Collider>& b : rocket->ignoreRocketColliders)
      if (b) physics->ignoreCollision(*a, *b, ignore);
  }
}
