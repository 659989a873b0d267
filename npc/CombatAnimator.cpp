/*
 * Computes hand goals and weights during the update and hands them to the animator in its IK pass.
 * onUpdate moves the weights, then places the targets, and only then works out goal positions,
 * because shooting and boxing both read the freshly placed targets. The results rest in the two
 * Arm entries until onIKPass copies them out. The boxing and isShooting flags choose the mode, and
 * shooting wins when both are set.
 */
#include "npc/CombatAnimator.h"

#include "engine/animation/HumanBone.h"
#include "engine/math/Quat.h"
#include "engine/runtime/World.h"

#include <algorithm>

namespace {

constexpr std::array<HandSide, 2> kSides{HandSide::LeftHand, HandSide::RightHand};

// By HandSide.
constexpr std::array<engine::IKGoal, 2> kGoals{engine::IKGoal::LeftHand, engine::IKGoal::RightHand};
constexpr std::array<engine::HumanBone, 2> kHandBones{engine::HumanBone::LeftHand, engine::HumanBone::RightHand};

engine::IKGoal goalOf(HandSide s) { return kGoals[static_cast<int>(s)]; }
engine::HumanBone boneOf(HandSide s) { return kHandBones[static_cast<int>(s)]; }

}  // namespace

void CombatAnimator::onFirstUpdate() {
  // The left fist starts with a punch already under way, which moves once boxing mode first runs.
  leftBoxing = true;
  // The IK pass reaches only components on the animator's own object, so that is the default
  // (a model built at creation has no animator yet when the file's references are bound).
  if (!animator) animator = gameObject().getComponent<engine::Animator>();
  if (engine::Animator* a = animator.get())
    for (HandSide s : kSides) arm(s).hand = a->boneTransform(boneOf(s));
}

void CombatAnimator::onUpdate() {
  engine::Animator* a = animator.get();
  if (!a) return;
  const float dt = world().time().deltaTime();
  a->setBool("Boxing", boxing);
  moveWeights(dt);
  placeTargets();
  if (isShooting) {
    if (engine::Transform* guard = leftHandIKTargetAtRestBoxing.get()) leftHandIKPos = guard->position();
    if (engine::Transform* target = rightHandIKTarget.get()) rightHandIKPos = target->position();
  } else if (boxing) {
    box(dt);
  }
}

// Shooting raises the right weight and lowers the left, so a left hand at full weight from boxing
// takes 2 s to let go.
void CombatAnimator::moveWeights(float dt) {
  const float step = kWeightRate * dt;
  if (isShooting) {
    rightHandIKWeight += step;
    leftHandIKWeight -= step;
  } else {
    for (Arm& a : arms) a.ikWeight += boxing ? step : -step;
  }
  for (Arm& a : arms) a.ikWeight = std::clamp(a.ikWeight, 0.0f, 1.0f);
}

void CombatAnimator::placeTargets() {
  const engine::Transform* target = shootingTarget.get();
  if (!target) return;
  const engine::Vec3 at = target->position();
  for (Arm& a : arms)
    if (engine::Transform* t = a.ikTarget.get()) t->setPosition(at);
  // Both bones are required here because the loop below uses each hand without a further test.
  if (!leftHand || !rightHand) return;
  // The left hand takes the offset mirrored through the body's sagittal plane.
  const std::array<engine::Vec3, 2> offsets{engine::Vec3{gunRotationOffset.x, -gunRotationOffset.y, -gunRotationOffset.z},
                                            gunRotationOffset};
  for (HandSide s : kSides) {
    Arm& a = arm(s);
    engine::Transform* t = a.ikTarget.get();
    if (!t) continue;
    const engine::Vec3 look = at - a.hand.get()->position();
    // The offset is multiplied on the right, so it turns about the hand's own axes after the aim
    // and not about the world's.
    t->setRotation(engine::Quat::lookRotation(look) * engine::Quat::euler(offsets[static_cast<int>(s)]));
  }
}

void CombatAnimator::box(float dt) {
  // The arm is drawn at random, so the same fist may punch twice running. The shortest pause, 0.2
  // s, is also the time a punch takes outwards at kPunchRate. An arm picked on its way back goes
  // out again from where it is.
  if (boxingPauseTime < 0.0f) {
    engine::Random& random = world().random();
    arm(random.value() > 0.5f ? HandSide::RightHand : HandSide::LeftHand).punching = true;
    boxingPauseTime = random.range(kMinBoxingPause, maxBoxingPauseTime);
  }
  boxingPauseTime -= dt;
  for (Arm& a : arms) {
    if (a.punching) {
      // With dt at 0.06 progress runs 0.3, 0.6, 0.9, 1.2; the last step ends the punch and is
      // clamped to 1, and the next frame brings it back to 0.7.
      a.boxingProgress += kPunchRate * dt;
      if (a.boxingProgress > 1.0f) a.punching = false;
    } else {
      a.boxingProgress -= kPunchRate * dt;
    }
    a.boxingProgress = std::clamp(a.boxingProgress, 0.0f, 1.0f);
    // A progress of 0.25 puts the fist a quarter of the way from guard to target; if either is
    // unset, the previous goal stays.
    const engine::Transform* guard = a.ikTargetAtRestBoxing.get();
    const engine::Transform* target = a.ikTarget.get();
    if (guard && target)
      a.ikPos = guard->position() * (1.0f - a.boxingProgress) + target->position() * a.boxingProgress;
  }
}

void CombatAnimator::onIKPass(int) {
  engine::Animator* a = animator.get();
  for (HandSide s : kSides) {
    Arm& arm = this->arm(s);
    // The weights are public and can be written between the update and this pass, so they are
    // bounded again.
    arm.ikWeight = std::clamp(arm.ikWeight, 0.0f, 1.0f);
    if (!a) continue;
    const engine::IKGoal goal = goalOf(s);
    a->setIKPositionWeight(goal, arm.ikWeight);
    a->setIKRotationWeight(goal, arm.ikWeight);
    a->setIKPosition(goal, arm.ikPos);
    // The aim rotation is applied in all modes, boxing included, and fades with the same weight as
    // the position.
    if (const engine::Transform* t = arm.ikTarget.get()) a->setIKRotation(goal, t->rotation());
    if (const engine::Transform* hint = arm.ikHint.get()) {
      a->setIKHintPosition(engine::hintFor(goal), hint->position());
      a->setIKHintPositionWeight(engine::hintFor(goal), 1.0f);
    }
  }
}

// The left and right names are references into arms, so values written through them land directly
// in the Arm entries the update works on.
void CombatAnimator::visit(engine::FieldVisitor& v) {
  v.field("boxing", boxing);
  v.field("isShooting", isShooting);
  v.field("gunRotationOffset", gunRotationOffset);
  v.field("maxBoxingPauseTime", maxBoxingPauseTime);
  v.state("boxingProgressLeft", boxingProgressLeft);
  v.state("boxingProgressRight", boxingProgressRight);
  v.state("leftBoxing", leftBoxing);
  v.state("rightBoxing", rightBoxing);
  v.field("animator", animator);
  v.field("rightHandIKTarget", rightHandIKTarget);
  v.field("leftHandIKTarget", leftHandIKTarget);
  v.field("rightHandIKHint", rightHandIKHint);
  v.field("leftHandIKHint", leftHandIKHint);
  v.state("leftHand", leftHand);
  v.state("rightHand", rightHand);
  v.field("rightHandIKTargetAtRestBoxing", rightHandIKTargetAtRestBoxing);
  v.field("leftHandIKTargetAtRestBoxing", leftHandIKTargetAtRestBoxing);
  v.field("shootingTarget", shootingTarget);
  v.state("rightHandIKPos", rightHandIKPos);
  v.state("leftHandIKPos", leftHandIKPos);
  v.state("rightHandIKWeight", rightHandIKWeight);
  v.state("leftHandIKWeight", leftHandIKWeight);
  v.state("boxingPauseTime", boxingPauseTime);
}
