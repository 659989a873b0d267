#pragma once
// PlaneSounds: the engine sound of an airplane, from the AirplaneController's throttle.
// Per physics step:
//   1. running: when the source has finished, play `loop` again; otherwise, when the throttle
//      exceeds 0.1: play `start`, running, and `loop` if the source is
//      not playing;
//   2. then, running with the throttle at 0 or below: stop, play `stop`, not running.
// So the sound starts only above 10 % throttle and stops only at 0 %. While running, the
// source's pitch follows the throttle: 1 + 0.5 x clamp01(thrustPercent).
// The clips play on the AudioSource on the same object (found on the first update), or on a
// source handed over with setSource. Without either the state still runs, silently.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "vehicles/AirplaneController.h"
#include "vehicles/AudioSourceSound.h"
#include "vehicles/PlaneSoundSource.h"

#include <string>

class PlaneSounds final : public engine::Component {
  ZOV_COMPONENT(PlaneSounds)
 public:
  static constexpr float kStartThrottle = 0.1f;

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // A source the clips play on instead of the object's AudioSource; it must outlive this
  // component or be detached (null).
  void setSource(PlaneSoundSource* s) { source = s; }

  // --- settings (clip names) ---
  std::string start;
  std::string loop;
  std::string stop;
  // --- state ---
  engine::Ref<AirplaneController> controller;  // on the same object
  bool Running = false;

 private:
  PlaneSoundSource* source = nullptr;
  AudioSourceSound own_;  // over the object's AudioSource
  bool playing() const { return source && source->isPlaying(); }
  void play(const std::string& clip) {
    if (source) source->playOnce(clip);
  }
};
