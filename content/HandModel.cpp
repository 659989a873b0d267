#include "content/HandModel.h"

#include "content/HandSkeleton.h"
#include "engine/animation/Animator.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

using namespace engine;

void HandModel::visit(FieldVisitor& v) {
  v.field("height", height);
  v.field("left", left);
  v.field("right", right);
  v.field("leftParent", leftParent);
  v.field("rightParent", rightParent);
  v.field("offset", offset);
  v.field("curl", curl);
}

void HandModel::onCreate() {
  const struct {
    HandSide side;
    bool wanted;
    Transform* parent;
  } sides[2] = {{HandSide::LeftHand, left, leftParent.get()}, {HandSide::RightHand, right, rightParent.get()}};
  for (const auto& s : sides) {
    if (!s.wanted) continue;
    Transform& parent = s.parent ? *s.parent : transform();
    const HumanBone handBone = s.side == HandSide::LeftHand ? HumanBone::LeftHand : HumanBone::RightHand;
    if (parent.find(handModelBoneName(handBone))) continue;  // a clone keeps the copied bones
    Transform& hand = buildHandBones(scene(), s.side, height, curl, parent);
    hand.setLocalPosition(offset);
    if (!hand.isChildOf(transform()) && scene().hasWorld())
      world().log().error("HandModel " + gameObject().name() + ": a hand is built outside the model's object");
  }
  Animator* a = gameObject().getComponent<Animator>();
  if (!a) a = &gameObject().addComponent<Animator>();
  if (!a->avatar()) a->setAvatar(makeHandAvatar("Hand"));
}
