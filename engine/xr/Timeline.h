#pragma once
// The scripted device's timeline: keys in time order, each possibly partial. A key's missing
// fields keep the previous key's values; between keys, positions lerp, rotations slerp, axes
// (grip, trigger, stick, named axes) lerp, and booleans hold the earlier key's value; after the
// last key everything holds. The JSON form is documented in docs/timeline.md.
#include "engine/xr/XRDevice.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine {

struct TimelineFrame {
  XRState xr;
  std::map<std::string, float, std::less<>> axes;
  std::map<std::string, bool, std::less<>> buttons;
};

struct TimelineKey {
  double t = 0.0;
  TimelineFrame frame;  // complete: missing fields already filled from the previous key
};

class Timeline {
 public:
  // Parses timeline JSON text; false with error set on malformed input (bounded: at most
  // kMaxKeys keys, times finite, non-decreasing and non-negative).
  bool parse(const std::string& text, std::string& error);
  bool loadFile(const std::filesystem::path& file, std::string& error);

  // Appends a key in code: fill() receives a copy of the previous key's frame to change.
  template <class F>
  void addKey(double t, F&& fill) {
    TimelineFrame f = keys_.empty() ? TimelineFrame{} : keys_.back().frame;
    fill(f);
    keys_.push_back(TimelineKey{t, std::move(f)});
  }

  TimelineFrame sample(double t) const;
  // The same into an existing frame (reusing its storage: the device samples every frame).
  void sampleInto(double t, TimelineFrame& out) const;
  double duration() const { return keys_.empty() ? 0.0 : keys_.back().t; }
  const std::vector<TimelineKey>& keys() const { return keys_; }

  static constexpr size_t kMaxKeys = 1000000;
  static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

 private:
  std::vector<TimelineKey> keys_;
};

}  // namespace engine
