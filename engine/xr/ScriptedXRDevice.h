#pragma once
// A device that plays a Timeline. Tests, bots and the headless demo drive the game with it.
// Haptic pulses are recorded so tests can read them: the most recent ones only (a bounded window,
// so a long run that buzzes every step keeps constant memory), and a count of all sent.
#include "engine/xr/Timeline.h"
#include "engine/xr/XRDevice.h"

#include <cstddef>
#include <cstdint>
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
    if (pulses_.size() >= 2 * kPulseWindow)  // amortised: drop the older half in one move
      pulses_.erase(pulses_.begin(), pulses_.begin() + static_cast<std::ptrdiff_t>(pulses_.size() - kPulseWindow));
    pulses_.push_back(HapticPulse{hand, amplitude, duration, time_});
    ++pulseCount_;
  }
  float axis(std::string_view name) const override;
  bool button(std::string_view name) const override;
  std::string name() const override { return "scripted"; }

  // The recorded pulses in the order sent: every pulse since the last clearPulses() while fewer
  // than kPulseWindow were sent, otherwise at least the kPulseWindow most recent.
  const std::vector<HapticPulse>& pulses() const { return pulses_; }
  // Every pulse sent since the last clearPulses(), recorded or not.
  uint64_t pulseCount() const { return pulseCount_; }
  void clearPulses() {
    pulses_.clear();
    pulseCount_ = 0;
  }
  static constexpr size_t kPulseWindow = 4096;

 private:
  Timeline timeline_;
  TimelineFrame frame_;
  double time_ = 0.0;
  std::vector<HapticPulse> pulses_;
  uint64_t pulseCount_ = 0;
};

}  // namespace engine
