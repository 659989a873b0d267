#pragma once
// EyeAnimation: scrolls the main texture of an eye material, every frame, by speed (texture
// units per second of scaled frame time). The material is shared: every renderer drawing it
// scrolls together.
#include "engine/math/Vec2.h"
#include "engine/render/MaterialAsset.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class EyeAnimation final : public engine::Component {
  ZOV_COMPONENT(EyeAnimation)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;

  engine::Ref<engine::MaterialAsset> eyes;
  engine::Vec2 speed{0, 0};  // texture units per second
};
