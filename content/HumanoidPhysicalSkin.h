#pragma once
// HumanoidPhysicalSkin: draws a physical humanoid (HumanoidModel, Physical, on the same object,
// built first) with the body skin the animated one carries, so an active ragdoll shows the
// simulated body; its animated twin is then left unskinned (a disabled SkinnedMeshRenderer on
// it keeps HumanoidModel from adding one). A copy that already has a skin adds none.
#include "engine/scene/Component.h"

class HumanoidPhysicalSkin final : public engine::Component {
  ZOV_COMPONENT(HumanoidPhysicalSkin)
 public:
  void onCreate() override;
};
