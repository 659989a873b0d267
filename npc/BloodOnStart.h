#pragma once
// BloodOnStart: on a blood decal object. At its first update the decal leaves its parent
// (keeping its world position), lies flat with a uniformly random turn in [0, 360] degrees about
// the vertical axis (any tilt it had is dropped), and is destroyed 10 s (scaled time) later.
#include "engine/scene/Component.h"

class BloodOnStart final : public engine::Component {
  ZOV_COMPONENT(BloodOnStart)
 public:
  static constexpr float kLifetime = 10.0f;  // s

  void onFirstUpdate() override;
};
