#pragma once
// FrameRateText: shows the rendered frame rate on the Text of its object, as "<N> fps": frames
// counted over `interval` seconds of real time, rounded to a whole number.
#include "engine/scene/Component.h"

namespace engine {

class FrameRateText final : public Component {
  ZOV_COMPONENT(FrameRateText)
 public:
  void visit(FieldVisitor& v) override;
  void onUpdate() override;

  // --- designer-set ---
  float interval = 0.5f;  // s, real time

 private:
  // --- run-time state ---
  int fps = 0;
  int frames = 0;
  float elapsed = 0.0f;  // s, real
};

}  // namespace engine
