#pragma once
// ParticleEffectsImpact: the effect templates a gun's shots spawn where they strike: blood for
// character bodies (a random entry, never the last of two or more) and surface impacts by
// surface kind (entries 0, 1 and 5 are used, see GunAnimation::Impact).
#include "engine/scene/Component.h"
#include "weapons/Prefabs.h"

class ParticleEffectsImpact final : public engine::Component {
  ZOV_COMPONENT(ParticleEffectsImpact)
 public:
  void visit(engine::FieldVisitor& v) override {
    v.field("bloodPrefabs", bloodPrefabs);
    v.field("impactPrefabs", impactPrefabs);
  }

  Prefabs bloodPrefabs;
  Prefabs impactPrefabs;
};
