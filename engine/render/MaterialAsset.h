#pragma once
// MaterialAsset: a material kept on a scene object so that several renderers can share it and
// game code can refer to it by path (a component's "material" field is a Ref<MaterialAsset>).
// Changing it changes every renderer that draws it shared; see Renderer for instancing.
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace engine {

class MaterialAsset final : public Component {
  ZOV_COMPONENT(MaterialAsset)
 public:
  void visit(FieldVisitor& v) override { material.visit(v); }

  Material material;
};

}  // namespace engine
