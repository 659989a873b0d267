#pragma once
// ZovCustomTransform: once per physics step, places its own object at the world position of
// targetPos and turns it to the world rotation of targetRot. Expected to be configured with
// both; with one missing, only the other part of the pose is copied.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class ZovCustomTransform final : public engine::Component {
  ZOV_COMPONENT(ZovCustomTransform)
 public:
  ZovCustomTransform() = default;

  void visit(engine::FieldVisitor& v) override;
  void onPhysicsStep() override;

  engine::Ref<engine::Transform> targetPos;  // world position copied
  engine::Ref<engine::Transform> targetRot;  // world rotation copied
};
