#pragma once
// HumanoidModel: builds the procedural humanoid below its object when created, so scene and
// template files can place one by its height: {"type": "HumanoidModel", "height": 1.75}.
// Animated: bones plus an Animator (avatar for the height, `controller` by asset name) and a
// SkinnedMeshRenderer with the body mesh for the height (see HumanoidBodyMesh.h).
// Physical: bones with bodies and colliders (HumanoidRagdoll), no animator.
// A copy of an already built model (a template clone) keeps its bones and builds nothing.
#include "engine/scene/Component.h"

#include <string>

class HumanoidModel final : public engine::Component {
  ZOV_COMPONENT(HumanoidModel)
 public:
  enum class Kind : int { Animated, Physical };

  float height = 1.8f;  // m, 0.5..2.5
  Kind kind = Kind::Animated;
  std::string controller = "animation/Humanoid.controller.json";

  void visit(engine::FieldVisitor& v) override;
  void onCreate() override;
  // True once bones exist below this object.
  bool built() const;
};
