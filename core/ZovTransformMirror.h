#pragma once
// ZovTransformMirror: copies the pose of `source` onto `target` once per physics step, without
// physics (a plain transform write, so a rigid body there is teleported). Local copies local
// position and rotation, otherwise world ones; onlyRotation leaves the position alone. With
// either transform missing it does nothing. Owners switch it on and off with setEnabled.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class ZovTransformMirror final : public engine::Component {
  ZOV_COMPONENT(ZovTransformMirror)
 public:
  ZovTransformMirror() = default;

  // Sets both transforms (either may be empty).
  void Init(engine::Ref<engine::Transform> newTarget, engine::Ref<engine::Transform> newSource);

  void visit(engine::FieldVisitor& v) override;
  void onPhysicsStep() override;

  engine::Ref<engine::Transform> target;  // the transform that is moved
  engine::Ref<engine::Transform> source;  // the transform that is copied
  bool Local = true;                      // copy local pose instead of world pose
  bool onlyRotation = false;              // copy the rotation only
};
