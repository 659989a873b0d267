/*
 * Sets the world's time scale and, with scaleStep, a physics step in proportion to it.
 */
#include "engine/ui/TimeScaleControl.h"

#include "engine/runtime/World.h"
#include "engine/scene/FieldVisitor.h"

#include <algorithm>
#include <cmath>

namespace engine {

void TimeScaleControl::visit(FieldVisitor& v) {
  v.field("scaleStep", scaleStep);
  v.state("baseStep", baseStep);
  v.method("SetTimeScale", this, &TimeScaleControl::SetTimeScale);
}

void TimeScaleControl::onFirstUpdate() {
  Time& t = world().time();
  // A step of 0.01 at scale 0.5 gives a base of 0.02, so a later scale of 0.25 sets 0.005.
  baseStep = t.timeScale() > 0.0f ? t.fixedDeltaTime() / t.timeScale() : t.fixedDeltaTime();
}

void TimeScaleControl::SetTimeScale(float scale) {
  // std::clamp would let not-a-number through.
  if (std::isnan(scale)) return;
  Time& t = world().time();
  if (baseStep <= 0.0f) onFirstUpdate();  // called before the first update
  const float s = std::clamp(scale, kMinScale, kMaxScale);
  t.setTimeScale(s);
  if (scaleStep) t.setFixedDeltaTime(baseStep * s);
}

}  // namespace engine
