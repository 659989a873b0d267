#pragma once
// A device that plays a Timeline. Tests, bots and the headless demo drive the game with it.
// Haptic pulses are recorded so tests can read them.
#include "engine/xr/Timeline.h"
#include "engine/xr/XRDevice.h"

#include <vector>

namespace engine {

struct HapticPulse {
  XRHand hand;
  float amplitude;
  float duration;
  double time;  // device time when sent
};

class ScriptedXRDevice final : public XRDevice {
 public:
  ScriptedXRDevice() = default;
  explicit ScriptedXRDevice(Timeline t) : timeline_(std::move(t)) {}

  Timeline& timeline() { return timeline_; }
  void update(double time) override;
  const XRState& state() const override { return frame_.xr; }
  // Overrides the sampled state until the next update (tests poke single values this way).
  XRState& mutableState() { return frame_.xr; }
  void sendHapticImpulse(XRHand hand, float amplitude, float duration) override {
    pulses_.push_back(HapticPulse{hand, amplitude, duration, time_});
  }
  float axis(std::string_view name) const override;
  bool button(std::string_view name) const override;
  std::string name() const override { return "scripted"; }

  const std::vector<HapticPulse>& pulses() const { return pulses_; }
  void clearPulses() { pulses_.clear(); }

 private:
  Timeline timeline_;
  TimelineFrame frame_;
  double time_ = 0.0;
  std::vector<HapticPulse> pulses_;
};

}  // namespace engine
