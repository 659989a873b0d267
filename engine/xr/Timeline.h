#pragma once
// The scripted device's timeline: keys in time order, each possibly partial. A key's missing
// fields keep the previous key's values; between keys, positions lerp, rotations slerp, axes
// (grip, trigger, stick, named axes) lerp, and booleans hold the earlier key's value; after the
// last key everything holds. Sampled exactly at a key's time, the result is that key's values
// as stored (a recorded session replays bit for bit). The JSON form is documented in
// docs/timeline.md.
//
// Storage: each key keeps its head and controller state (a fixed-size record); named axes and
// buttons are kept per name as the list of keys that change them, so a key costs only what it
// changes however many names the timeline uses.
#include "engine/xr/XRDevice.h"

#include <cstddef>
#include <cstdint>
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

class Timeline {
 public:
  // Parses timeline JSON text; false with error set on malformed input (bounded: at most
  // kMaxKeys keys, times finite, non-decreasing and non-negative; at most kMaxKeys frame times,
  // each finite and in 0..kMaxFrameTime).
  bool parse(const std::string& text, std::string& error);
  bool loadFile(const std::filesystem::path& file, std::string& error);

  // Appends a key in code: fill() receives a copy of the previous key's frame to change.
  template <class F>
  void addKey(double t, F&& fill) {
    TimelineFrame f = lastFrame();
    fill(f);
    appendFrame(t, f);
  }
  // Appends a key holding the whole of f (only what differs from the previous key is stored).
  void appendFrame(double t, const TimelineFrame& f);
  // The last key's frame (the defaults when there is none).
  TimelineFrame lastFrame() const;

  // Applies one key's JSON object (the form of one entry of "keys", "t" included and ignored) to
  // frame, field by field as parse() reads it: a recorder uses it to hand the game exactly the
  // values that replaying its file will give. False with error set on a malformed key.
  static bool applyKeyText(const std::string& keyJson, TimelineFrame& frame, std::string& error);

  TimelineFrame sample(double t) const;
  // The same into an existing frame (reusing its storage: the device samples every frame).
  void sampleInto(double t, TimelineFrame& out) const;
  double duration() const { return times_.empty() ? 0.0 : times_.back(); }
  size_t keyCount() const { return times_.size(); }
  double keyTime(size_t i) const { return times_[i]; }

  // The real frame times (s) a recorded session ran at, one per frame in order; empty for a
  // timeline without them. `zov run` replays the first frames with these times.
  const std::vector<float>& frameTimes() const { return frameTimes_; }
  void setFrameTimes(std::vector<float> times) { frameTimes_ = std::move(times); }

  // Bytes held on the heap by the keys and named values (capacity, not counting the
  // allocator's own overhead per block); for measuring.
  size_t heapBytes() const;

  static constexpr size_t kMaxKeys = 1000000;
  static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
  static constexpr float kMaxFrameTime = 10.0f;  // s, longest recorded frame accepted

 private:
  // One named value's changes: keys[i] is the index of a key that sets values[i].
  template <class V>
  struct Track {
    std::vector<uint32_t> keys;
    std::vector<V> values;
    // Index of the last change at or before key k, or -1 when the name is not set yet.
    ptrdiff_t at(size_t k) const;
    void set(uint32_t key, V v);
  };
  template <class V>
  using Tracks = std::map<std::string, Track<V>, std::less<>>;

  void beginKey(double t, const XRState& xr);  // the named values follow with setAxis/setButton
  void setAxis(std::string_view name, float v);
  void setButton(std::string_view name, bool v);
  void frameAt(size_t k, TimelineFrame& out) const;
  template <class V>
  static void sampleTracks(const Tracks<V>& tracks, size_t a, size_t b, float u, std::map<std::string, V, std::less<>>& out);

  std::vector<double> times_;
  std::vector<XRState> states_;
  Tracks<float> axes_;
  Tracks<bool> buttons_;
  std::vector<float> frameTimes_;
};

}  // namespace engine
