#pragma once
// HoveringInfo: a label that hovers over `source`. Per frame: position = source position +
// offset turned into the head's frame; rotation looks along (own position - head position), so
// a canvas on it faces the player.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class HoveringInfo final : public engine::Component {
  ZOV_COMPONENT(HoveringInfo)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- designer-set ---
  engine::Ref<engine::Transform> source;  // what the label hovers over
  engine::Vec3 offset;                    // m, in the head's frame

  // --- found at first update ---
  engine::Ref<engine::Transform> cam;     // the "MainCamera" transform
};
