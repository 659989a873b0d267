/*
 * Makes the feet of an animated character follow two hand transforms. Each frame the hands' local
 * poses are copied onto the IK targets, and the IK pass then points the animator's foot goals at
 * those targets. The targets are the only link between the two steps.
 */
#include "player/FootIKController.h"

#include "engine/scene/GameObject.h"

namespace {

// target = hand's local pose carried through target's parent, position moved by offset.
void copyPose(engine::Transform* target, const engine::Transform* hand, const engine::Vec3& offset) {
  if (!target || !hand) return;
  const engine::Transform* parent = target->parent();
  // The hand's local pose is reused under another parent: a hand at local (0, 1, 0) and an
  // unrotated, unscaled target parent at (5, 0, 0) give (5, 1, 0).
  const engine::Vec3 position = parent ? parent->transformPoint(hand->localPosition()) : hand->localPosition();
  const engine::Quat rotation = parent ? parent->rotation() * hand->localRotation() : hand->localRotation();
  // offset is added in world axes after the parent's transform, so it does not turn with the
  // parent.
  target->setPositionAndRotation(position + offset, rotation);
}

}  // namespace

void FootIKController::onFirstUpdate() {
  // An animator that is already set is kept.
  if (!animator) animator = gameObject().getComponent<engine::Animator>();
}

void FootIKController::onUpdate() {
  copyPose(leftIK.get(), leftHand.get(), offset);
  copyPose(rightIK.get(), rightHand.get(), offset);
}

void FootIKController::onIKPass(int /*layer*/) {
  engine::Animator* a = animator.get();
  if (!a) return;
  const struct {
    engine::IKGoal goal;
    const engine::Transform* target;
  } feet[2] = {{engine::IKGoal::RightFoot, rightIK.get()}, {engine::IKGoal::LeftFoot, leftIK.get()}};
  for (const auto& f : feet) {
    // A foot without a target is skipped before its weights are touched, so this pass does not
    // pull it anywhere.
    if (!f.target) continue;
    a->setIKPositionWeight(f.goal, 1);
    a->setIKRotationWeight(f.goal, 1);
    a->setIKPosition(f.goal, f.target->position());
    a->setIKRotation(f.goal, f.target->rotation());
  }
}

void FootIKController::visit(engine::FieldVisitor& v) {
  v.field("offset", offset);
  v.field("leftIK", leftIK);
  v.field("rightIK", rightIK);
  v.field("leftHand", leftHand);
  v.field("rightHand", rightHand);
  v.state("animator", animator);
}
