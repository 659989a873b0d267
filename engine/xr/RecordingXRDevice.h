#pragma once
// Records the session of another device (the desktop simulator, a headset) as a timeline that
// the scripted device replays: one key per frame, at the device time of that frame, holding only
// what changed since the key before, plus the real frame times the session ran at. The game is
// handed exactly what a replay of the file will read (rotations normalised, values clamped,
// non-finite samples held at the last written value), so replaying the file with its frame
// times reaches the same state bit for bit.
//
// Named axes and buttons are recorded as the game asks for them: a name's value is written in
// the first frame it is read, and again whenever it changes in a frame that reads it.
#include "engine/xr/Timeline.h"
#include "engine/xr/XRDevice.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class RecordingXRDevice final : public XRDevice {
 public:
  explicit RecordingXRDevice(std::unique_ptr<XRDevice> inner);
  ~RecordingXRDevice() override;

  XRDevice& inner() { return *inner_; }

  void frameStarted(float realDeltaTime) override;
  void update(double time) override;
  const XRState& state() const override { return seen_.xr; }
  void sendHapticImpulse(XRHand hand, float amplitude, float duration) override;
  float axis(std::string_view name) const override;
  bool button(std::string_view name) const override;
  std::string name() const override { return inner_->name(); }

  size_t frames() const { return frameTimes_.size(); }
  // The recording so far as timeline JSON (docs/timeline.md), frame times included.
  std::string text() const;
  // Writes text() to file (replacing it). False with error set when it cannot be written.
  bool save(const std::filesystem::path& file, std::string& error) const;

 private:
  struct Pending;
  struct Named {
    float value = 0.0f;   // for buttons 0 or 1
    uint64_t frame = 0;   // frame it was last read in (0: never)
  };
  void flush() const;

  std::unique_ptr<XRDevice> inner_;
  TimelineFrame seen_;      // what the game reads this frame: the file's values so far
  XRState written_;         // the device values written so far (before canonical reading)
  bool any_ = false;        // a key was written
  uint64_t frame_ = 0;      // frames sampled so far
  std::vector<float> frameTimes_;
  // Named values read this frame, and the text of the keys so far; mutable because the game
  // reads names through const accessors and each first read of a frame is recorded.
  mutable std::map<std::string, Named, std::less<>> axes_, buttons_;
  mutable std::unique_ptr<Pending> pending_;
  mutable std::string keys_;
};

}  // namespace engine
