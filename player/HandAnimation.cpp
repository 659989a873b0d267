/*
 * Feeds controller input and time steps to two AnimatedHand records, which do the finger work.
 * References are resolved and the hands built on first update; the later calls only pass data on.
 */
#include "player/HandAnimation.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace {
constexpr HandSide kSides[2] = {HandSide::LeftHand, HandSide::RightHand};
}

void HandAnimation::onFirstUpdate() {
  if (!vrInput)
    if (engine::GameObject* player = scene().findWithTag("Player")) vrInput = player->getComponent<VRInput>();
  if (!animator) animator = gameObject().getComponent<engine::Animator>();
  // Must follow the animator lookup, because its pointer is handed over here. The hands get the
  // address of tuning, not a copy.
  for (HandSide s : kSides) hand(s) = AnimatedHand(animator.get(), s, &tuning, &world().log());
}

void HandAnimation::onUpdate() {
  // Without a VRInput the hands get no new input, but they are still advanced below.
  if (const VRInput* in = vrInput.get()) {
    leftHand.UpdateHand(in->leftTrigger, in->leftGrab, in->XButtonPressed);
    rightHand.UpdateHand(in->rightTrigger, in->rightGrab, in->AButtonPressed);
  }
  const float dt = world().time().deltaTime();
  for (AnimatedHand& h : hands) h.Update(dt);
}

void HandAnimation::onPhysicsStep() {
  engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world());
  // Finger stepping takes the fixed step, not the frame time.
  const float h = world().time().fixedDeltaTime();
  for (AnimatedHand& hd : hands) hd.UpdateFingerPhysics(physics, h);
}

void HandAnimation::onAfterAnimation() {
  for (AnimatedHand& h : hands) h.ApplyHandPose();
}

void HandAnimation::visit(engine::FieldVisitor& v) {
  v.field("tuning", tuning);
  v.field("animator", animator);
  v.field("vrInput", vrInput);
  v.state("leftHand", leftHand);
  v.state("rightHand", rightHand);
}
