#pragma once
// FootIKController: a simple foot driver that copies two hand poses onto the foot goals. Per
// frame each foot target (leftIK, rightIK) takes its hand's local pose carried through the
// target's own parent (world when it has none), its position moved by `offset`; on the IK pass
// of the animator on this object both foot goals take the targets' world poses at weight 1.
#include "engine/animation/Animator.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class FootIKController final : public engine::Component {
  ZOV_COMPONENT(FootIKController)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onIKPass(int layer) override;

  // --- settings ---
  engine::Vec3 offset{};  // m, world, added to both foot targets
  engine::Ref<engine::Transform> leftIK, rightIK;      // become the foot goals
  engine::Ref<engine::Transform> leftHand, rightHand;  // whose local poses are copied
  // --- run-time state ---
  engine::Ref<engine::Animator> animator;  // on this object
};
