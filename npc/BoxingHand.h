#pragma once
// BoxingHand: on a character's fist collider object. At every contact begin, whatever its
// impulse, the first object carrying a PlayerStatus found from the other object up its parents
// loses kDamage health (one object per contact; the walk stops there).
// A fist of a dead character hurts nobody: the outermost CommonNPCTriggers above the fist (the
// character it belongs to, as the hit detectors find it) must still be alive. A fist with no
// character above it (a prop) always counts.
#include "engine/scene/Component.h"

class BoxingHand final : public engine::Component {
  ZOV_COMPONENT(BoxingHand)
 public:
  static constexpr float kDamage = 10;  // health per contact begin

  void onContactBegin(const engine::Contact& contact) override;
};
