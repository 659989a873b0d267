/*
 * Runs the engine sound as a two-state machine; the gap between the start and stop throttles keeps
 * a lever hovering near either one from restarting it.
 */
#include "vehicles/PlaneSounds.h"

#include "engine/math/MathUtil.h"
#include "engine/scene/GameObject.h"

void PlaneSounds::visit(engine::FieldVisitor& v) {
  v.field("start", start);
  v.field("loop", loop);
  v.field("stop", stop);
  v.state("controller", controller);
  v.state("Running", Running);
}

void PlaneSounds::onFirstUpdate() {
  controller = gameObject().getComponent<AirplaneController>();
  // A source set before the first update takes precedence over the object's own.
  if (!source) {
    if (engine::AudioSource* s = gameObject().getComponent<engine::AudioSource>()) {
      own_ = AudioSourceSound(s);
      source = &own_;
    }
  }
}

void PlaneSounds::onPhysicsStep() {
  const AirplaneController* c = controller.get();
  if (!c) return;
  const float throttle = c->thrustPercent;
  if (Running) {
    if (!playing()) play(loop);
  } else if (throttle > kStartThrottle) {
    play(start);
    Running = true;
    // An empty start name plays nothing on an AudioSourceSound, so an idle source goes straight to
    // the loop.
    if (!playing()) play(loop);
  }
  if (Running && throttle <= 0) {
    if (source) source->stop();
    play(stop);
    Running = false;
  }
  if (Running && source) source->setPitch(1.0f + 0.5f * engine::clamp01(throttle));
}
