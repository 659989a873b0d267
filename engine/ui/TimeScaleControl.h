#pragma once
// TimeScaleControl: a designer-callable way for menus to set the world's time scale (a slider
// bound to SetTimeScale). With `scaleStep` the physics step shrinks with the scale, from the
// step in force at first update, so the number of physics steps per real second stays the same
// and slowed motion stays smooth.
#include "engine/scene/Component.h"

namespace engine {

class TimeScaleControl final : public Component {
  ZOV_COMPONENT(TimeScaleControl)
 public:
  static constexpr float kMinScale = 0.05f;  // below this the step would vanish
  static constexpr float kMaxScale = 4.0f;

  void visit(FieldVisitor& v) override;
  void onFirstUpdate() override;

  // Time scale = clamp(scale, kMinScale, kMaxScale) (not-a-number is ignored); physics step =
  // base step * scale with scaleStep.
  void SetTimeScale(float scale);

  // --- designer-set ---
  bool scaleStep = true;

 private:
  // --- run-time state ---
  float baseStep = 0.0f;  // s, the physics step at time scale 1
};

}  // namespace engine
