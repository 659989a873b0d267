#pragma once
// HumanoidGrabVolumes: gives every body bone of a physical humanoid (HumanoidModel, Physical,
// on the same object, built first) trigger volumes a few centimetres larger than its solid
// colliders, so the player's hands hover and grab the bones (a grabbable counts the hands inside
// its triggers). A copy of an already equipped model keeps its volumes and adds none.
#include "engine/scene/Component.h"

class HumanoidGrabVolumes final : public engine::Component {
  ZOV_COMPONENT(HumanoidGrabVolumes)
 public:
  float margin = 0.04f;  // m added all round each solid shape, 0..0.2

  void visit(engine::FieldVisitor& v) override;
  std::string checkFields() const override;
  void onCreate() override;
};
