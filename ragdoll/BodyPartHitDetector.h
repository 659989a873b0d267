#pragma once
// BodyPartHitDetector: what a character body knows of the hit detectors it puts on its body
// parts. The detector itself (NPCHitTarget) lives in the npc library above this one; the body
// creates it by type name through the world's component registry and keeps it by this base.
#include "engine/scene/Component.h"

class BodyPartHitDetector : public engine::Component {
 public:
  // For Ref<BodyPartHitDetector> fields: any detector kind fits (its own ZOV_COMPONENT name hides this).
  static constexpr const char* kTypeName = "BodyPartHitDetector";

 protected:
  BodyPartHitDetector() = default;
};
