/*
 * Counts frames and sums unscaled time until `interval` is reached, then writes the average to the
 * Text and starts a new window.
 */
#include "engine/ui/FrameRateText.h"

#include "engine/runtime/World.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <string>

namespace engine {

void FrameRateText::visit(FieldVisitor& v) {
  v.field("interval", interval);
  v.state("fps", fps);
  v.state("frames", frames);
  v.state("elapsed", elapsed);
}

void FrameRateText::onUpdate() {
  ++frames;
  elapsed += world().time().unscaledDeltaTime();
  if (elapsed < interval || elapsed <= 0.0f) return;
  const double rate = static_cast<double>(frames) / static_cast<double>(elapsed);
  // 45 frames in 0.5 s give 90; the cap keeps a tiny elapsed time from overflowing the int.
  fps = rate < 1e6 ? static_cast<int>(std::lround(rate)) : 1000000;
  frames = 0;
  elapsed = 0.0f;
  if (Text* t = gameObject().getComponent<Text>()) t->setText(std::to_string(fps) + " fps");
}

}  // namespace engine
