/*
 * Stores four object references and lists them by name for a field visitor, so they can be set as
 * one component's fields; the class itself neither spawns nor changes them.
 */
#pragma once
// GunParticleEffectRef: four effect templates kept together for scene authoring; no behaviour.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

class GunParticleEffectRef final : public engine::Component {
  ZOV_COMPONENT(GunParticleEffectRef)
 public:
  void visit(engine::FieldVisitor& v) override {
    v.field("sand", sand);
    v.field("metal", metal);
    v.field("wood", wood);
    v.field("blood", blood);
  }

  engine::Ref<engine::GameObject> sand;
  engine::Ref<engine::GameObject> metal;
  engine::Ref<engine::GameObject> wood;
  engine::Ref<engine::GameObject> blood;
};
