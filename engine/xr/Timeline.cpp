/*
 * Reads timelines from JSON, stores them as keys, and samples them at a given time. Parsing
 * validates the keys in order, carrying one running state forward so that a partial key inherits
 * what it leaves out, then stores each through beginKey followed by setAxis and setButton.
 * Sampling finds the two keys around the time and blends their states, while named values come
 * from per-name change lists searched by key index. Reading a single key for a recorder goes
 * through the same field reader as parsing, which keeps the two in agreement.
 */
#include "engine/xr/Timeline.h"

#include "engine/math/MathUtil.h"
#include "engine/runtime/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <type_traits>

namespace engine {

using nlohmann::json;

namespace {

// Reads an array of exactly n numbers. On failure out may be partly filled, so callers must not
// use it then.
bool floats(const json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
    // Tested after narrowing, so a number too large for a float is refused too.
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

// Changes only the parts that are present, so the caller's pose supplies the rest. The error
// returns here and below use the comma operator: the message is assigned first, then false is
// returned.
bool readPose(const json& j, XRPose& pose, const std::string& where, std::string& error) {
  float f[4];
  if (j.contains("pos")) {
    if (!floats(j["pos"], f, 3)) return error = where + ".pos: expected [x, y, z]", false;
    pose.position = {f[0], f[1], f[2]};
  }
  if (j.contains("rot")) {
    if (!floats(j["rot"], f, 4)) return error = where + ".rot: expected [x, y, z, w]", false;
    pose.rotation = Quat{f[0], f[1], f[2], f[3]}.normalized();
  }
  // Read after "rot", so a key that has both ends up with the Euler rotation.
  if (j.contains("euler")) {
    if (!floats(j["euler"], f, 3)) return error = where + ".euler: expected [x, y, z] degrees", false;
    pose.rotation = Quat::euler(f[0], f[1], f[2]);
  }
  return true;
}

// An absent key counts as success and leaves out untouched. A number outside lo..1 is clamped
// rather than refused: with lo 0, a grip of 1.3 reads as 1.
bool readUnit(const json& j, const char* key, float& out, float lo, const std::string& where, std::string& error) {
  if (!j.contains(key)) return true;
  if (!j[key].is_number() || !std::isfinite(j[key].get<double>()))
    return error = where + "." + key + ": expected a number", false;
  out = clamp(j[key].get<float>(), lo, 1.0f);
  return true;
}

bool readBool(const json& j, const char* key, bool& out, const std::string& where, std::string& error) {
  if (!j.contains(key)) return true;
  if (!j[key].is_boolean()) return error = where + "." + key + ": expected true or false", false;
  out = j[key].get<bool>();
  return true;
}

// A failure can leave c partly updated, so both routes into this function pass a working copy that
// is dropped on error.
bool readHand(const json& j, XRControllerState& c, const std::string& where, std::string& error) {
  // "tracked" is the older name of "connected" (timelines written before the two were split).
  static const char* const kKeys[] = {"pos", "rot", "euler", "grip", "trigger", "primary", "secondary",
                                      "menu", "stick", "stickClick", "connected", "tracked", "poseValid"};
  if (!j.is_object()) return error = where + ": expected an object", false;
  // Unknown names are refused up front, so a misspelt field gives an error instead of silently
  // holding its old value.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }))
      return error = where + "." + it.key() + ": unknown key", false;
  if (!readPose(j, c.pose, where, error)) return false;
  if (!readUnit(j, "grip", c.grip, 0.0f, where, error)) return false;
  if (!readUnit(j, "trigger", c.trigger, 0.0f, where, error)) return false;
  if (!readBool(j, "primary", c.primaryButton, where, error)) return false;
  if (!readBool(j, "secondary", c.secondaryButton, where, error)) return false;
  if (!readBool(j, "menu", c.menuButton, where, error)) return false;
  if (!readBool(j, "stickClick", c.thumbstickClick, where, error)) return false;
  // The older name is read first, so "connected" wins when a key has both.
  if (!readBool(j, "tracked", c.connected, where, error)) return false;
  if (!readBool(j, "connected", c.connected, where, error)) return false;
  if (!readBool(j, "poseValid", c.poseValid, where, error)) return false;
  if (j.contains("stick")) {
    float f[2];
    if (!floats(j["stick"], f, 2)) return error = where + ".stick: expected [x, y]", false;
    c.thumbstick = {clamp(f[0], -1.0f, 1.0f), clamp(f[1], -1.0f, 1.0f)};
  }
  return true;
}

using NamedAxes = std::vector<std::pair<std::string, float>>;
using NamedButtons = std::vector<std::pair<std::string, bool>>;

// One key's fields other than "t": the head and hands into xr (which holds the previous key's
// values), the named values it sets into axes and buttons.
bool readKeyFields(const json& k, const std::string& where, XRState& xr, NamedAxes& axes, NamedButtons& buttons,
                   std::string& error) {
  // parse() reuses these vectors for all its keys; without clearing, names from earlier keys would
  // be set again in this one.
  axes.clear();
  buttons.clear();
  for (auto it = k.begin(); it != k.end(); ++it) {
    const std::string& key = it.key();
    if (key == "t") continue;
    if (key == "head") {
      if (!it->is_object()) return error = where + ".head: expected an object", false;
      if (!readPose(*it, xr.head, where + ".head", error)) return false;
      if (!readBool(*it, "poseValid", xr.headPoseValid, where + ".head", error)) return false;
    } else if (key == "left" || key == "right") {
      if (!readHand(*it, xr.hands[key == "left" ? 0 : 1], where + "." + key, error)) return false;
    } else if (key == "axes") {
      if (!it->is_object()) return error = where + ".axes: expected an object of numbers", false;
      for (auto a = it->begin(); a != it->end(); ++a) {
        if (!a->is_number()) return error = where + ".axes." + a.key() + ": expected a number", false;
        axes.emplace_back(a.key(), clamp(a->get<float>(), -1.0f, 1.0f));
      }
    } else if (key == "buttons") {
      if (!it->is_object()) return error = where + ".buttons: expected an object of booleans", false;
      for (auto b = it->begin(); b != it->end(); ++b) {
        if (!b->is_boolean()) return error = where + ".buttons." + b.key() + ": expected true or false", false;
        buttons.emplace_back(b.key(), b->get<bool>());
      }
    } else {
      return error = where + "." + key + ": unknown key", false;
    }
  }
  return true;
}

}  // namespace

// Everything is built in locals and moved into this object at the end, so a failed parse leaves
// the existing timeline as it was.
bool Timeline::parse(const std::string& text, std::string& error) {
  json doc;
  if (!parseJsonText(text, doc, error)) return error = "timeline: malformed JSON (" + error + ")", false;
  if (!doc.is_object() || !doc.contains("keys") || !doc["keys"].is_array())
    return error = "timeline: expected {\"keys\": [...]}", false;
  const json& keys = doc["keys"];
  if (keys.size() > kMaxKeys) return error = "timeline: more than " + std::to_string(kMaxKeys) + " keys", false;
  std::vector<float> frameTimes;
  if (doc.contains("frameTimes")) {
    const json& ft = doc["frameTimes"];
    if (!ft.is_array()) return error = "timeline: frameTimes: expected an array of seconds", false;
    if (ft.size() > kMaxKeys) return error = "timeline: more than " + std::to_string(kMaxKeys) + " frame times", false;
    frameTimes.reserve(ft.size());
    for (size_t i = 0; i < ft.size(); ++i) {
      // An entry that is not a number becomes -1 and so fails the range test below. That test is
      // written negated so that NaN fails it as well.
      const float v = ft[i].is_number() ? ft[i].get<float>() : -1.0f;
      if (!(v >= 0.0f && v <= kMaxFrameTime))
        return error = "timeline: frameTimes[" + std::to_string(i) + "]: expected seconds in 0.." +
                       formatFloat(kMaxFrameTime), false;
      frameTimes.push_back(v);
    }
  }
  Timeline out;
  out.times_.reserve(keys.size());
  out.states_.reserve(keys.size());
  // Declared outside the loop on purpose: each key is read on top of the state the previous key
  // left. The first key starts from the XRState defaults.
  XRState cur;
  NamedAxes axes;
  NamedButtons buttons;
  for (size_t i = 0; i < keys.size(); ++i) {
    const json& k = keys[i];
    const std::string where = "timeline: keys[" + std::to_string(i) + "]";
    if (!k.is_object() || !k.contains("t") || !k["t"].is_number())
      return error = where + ": each key needs a time \"t\" in seconds", false;
    const double t = k["t"].get<double>();
    if (!std::isfinite(t) || t < 0.0) return error = where + ".t: expected a time >= 0", false;
    // Equal times are allowed, which lets a timeline jump: two keys at 2 s end one blend and start
    // another from different values.
    if (!out.times_.empty() && t < out.times_.back()) return error = where + ".t: keys must be in time order", false;
    if (!readKeyFields(k, where, cur, axes, buttons, error)) return false;
    // The key must exist before its named values are set, because setAxis and setButton attach
    // them to the last key.
    out.beginKey(t, cur);
    for (const auto& [name, v] : axes) out.setAxis(name, v);
    for (const auto& [name, v] : buttons) out.setButton(name, v);
  }
  out.frameTimes_ = std::move(frameTimes);
  *this = std::move(out);
  return true;
}

bool Timeline::applyKeyText(const std::string& keyJson, TimelineFrame& frame, std::string& error) {
  json k;
  if (!parseJsonText(keyJson, k, error)) return error = "timeline key: malformed JSON (" + error + ")", false;
  if (!k.is_object()) return error = "timeline key: expected an object", false;
  NamedAxes axes;
  NamedButtons buttons;
  // Fields are read into a copy, so a malformed key leaves the frame unchanged.
  XRState xr = frame.xr;
  if (!readKeyFields(k, "timeline key", xr, axes, buttons, error)) return false;
  frame.xr = xr;
  // Only the names in this key are assigned; other names in the frame keep their values.
  for (auto& [name, v] : axes) frame.axes[name] = v;
  for (auto& [name, v] : buttons) frame.buttons[name] = v;
  return true;
}

bool Timeline::loadFile(const std::filesystem::path& file, std::string& error) {
  // The error_code form reports a missing or unreadable file through ec instead of throwing.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return error = file.string() + ": cannot read file", false;
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxFileBytes) return error = file.string() + ": file too large", false;
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (!in && !in.eof()) return error = file.string() + ": cannot read file", false;
  if (!parse(text, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

namespace {
XRPose lerpPose(const XRPose& a, const XRPose& b, float u) {
  return {lerp(a.position, b.position, u), Quat::slerp(a.rotation, b.rotation, u)};
}
}  // namespace

// Finds the first change after key k and steps back one. With changes at keys 0, 3 and 7, k = 5
// finds index 2 and returns 1, the change made at key 3. When the first change comes after k the
// result is -1.
template <class V>
ptrdiff_t Timeline::Track<V>::at(size_t k) const {
  auto it = std::upper_bound(keys.begin(), keys.end(), k);
  return static_cast<ptrdiff_t>(it - keys.begin()) - 1;
}

template <class V>
void Timeline::Track<V>::set(uint32_t key, V v) {
  if (!keys.empty() && keys.back() == key) {  // set again in the same key
    if (keys.size() >= 2 && values[values.size() - 2] == v) {
      keys.pop_back();  // back to what the key before held: no change after all
      values.pop_back();
    } else {
      values.back() = v;
    }
    return;
  }
  if (!values.empty() && values.back() == v) return;  // unchanged: the earlier change holds
  keys.push_back(key);
  values.push_back(v);
}

// times_ and states_ grow together, so one index addresses both.
void Timeline::beginKey(double t, const XRState& xr) {
  times_.push_back(t);
  states_.push_back(xr);
}

// Needs an earlier beginKey: on an empty timeline, times_.size() - 1 would wrap around. The lookup
// works on the string_view, and a string is built only for a name not seen before.
void Timeline::setAxis(std::string_view name, float v) {
  auto it = axes_.find(name);
  if (it == axes_.end()) it = axes_.emplace(std::string(name), Track<float>{}).first;
  it->second.set(static_cast<uint32_t>(times_.size() - 1), v);
}

void Timeline::setButton(std::string_view name, bool v) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Track<bool>{}).first;
  it->second.set(static_cast<uint32_t>(times_.size() - 1), v);
}

// Hands over every named value in f, changed or not; Track::set drops those equal to the value
// already holding.
void Timeline::appendFrame(double t, const TimelineFrame& f) {
  beginKey(t, f.xr);
  for (const auto& [name, v] : f.axes) setAxis(name, v);
  for (const auto& [name, v] : f.buttons) setButton(name, v);
}

TimelineFrame Timeline::lastFrame() const {
  TimelineFrame f;
  if (!times_.empty()) frameAt(times_.size() - 1, f);
  return f;
}

size_t Timeline::heapBytes() const {
  size_t n = times_.capacity() * sizeof(double) + states_.capacity() * sizeof(XRState) +
             frameTimes_.capacity() * sizeof(float);
  for (const auto& [name, tr] : axes_)
    n += sizeof(tr) + name.capacity() + tr.keys.capacity() * sizeof(uint32_t) + tr.values.capacity() * sizeof(float);
  for (const auto& [name, tr] : buttons_)
    n += sizeof(tr) + name.capacity() + tr.keys.capacity() * sizeof(uint32_t) + tr.values.capacity() * sizeof(bool);
  return n;
}

// Writes the tracks' values at key a (lerped towards key b by u for axes) into out, keeping out's
// nodes for names it already has, so sampling every frame allocates nothing once every name
// has been seen. Names not set by key a are removed from out.
template <class V>
void Timeline::sampleTracks(const Tracks<V>& tracks, size_t a, size_t b, float u,
                            std::map<std::string, V, std::less<>>& out) {
  // Both maps are sorted by name, so one pass merges them: o always stands at the first entry of
  // out not yet dealt with.
  auto o = out.begin();
  for (const auto& [name, tr] : tracks) {
    while (o != out.end() && o->first < name) o = out.erase(o);
    const ptrdiff_t ia = tr.at(a);
    // The name has no value at key a. Even if key b sets it, it stays absent until b is reached
    // and does not ramp up from 0.
    if (ia < 0) {
      if (o != out.end() && o->first == name) o = out.erase(o);
      continue;
    }
    V v = tr.values[static_cast<size_t>(ia)];
    if constexpr (std::is_same_v<V, float>) {
      // at(b) cannot be -1 here, since b is not before a and the name is already set at a. An axis
      // set to 0 at key 0 and to 1 at key 2 finds the same entry for keys 0 and 1, so it stays 0
      // there and ramps only from key 1 to key 2.
      if (b != a) v = lerp(v, tr.values[static_cast<size_t>(tr.at(b))], u);
    }
    if (o != out.end() && o->first == name) {
      o->second = v;
      ++o;
    } else {
      // Inserting leaves o valid and still pointing at the next larger name, so the merge goes on
      // from there.
      out.emplace_hint(o, name, v);
    }
  }
  // What remains sorts after the last track, so the timeline has no such names.
  out.erase(o, out.end());
}

// k must be a valid key index. Passing the same key twice turns blending off.
void Timeline::frameAt(size_t k, TimelineFrame& out) const {
  out.xr = states_[k];
  sampleTracks(axes_, k, k, 0.0f, out.axes);
  sampleTracks(buttons_, k, k, 0.0f, out.buttons);
}

TimelineFrame Timeline::sample(double t) const {
  TimelineFrame f;
  sampleInto(t, f);
  return f;
}

// Times before the first key give the first key's values. Past the two early returns t lies
// strictly between the first and last key times, so there are at least two keys and both a and b
// are valid.
void Timeline::sampleInto(double t, TimelineFrame& f) const {
  if (times_.empty()) {
    f = TimelineFrame{};
    return;
  }
  if (t <= times_.front()) return frameAt(0, f);
  if (t >= times_.back()) return frameAt(times_.size() - 1, f);
  // First key strictly after t; the previous one is at or before t.
  const size_t b = static_cast<size_t>(std::upper_bound(times_.begin(), times_.end(), t) - times_.begin());
  const size_t a = b - 1;
  if (times_[a] == t) return frameAt(a, f);  // exactly on a key: its stored values, unblended
  // The share of the way from a to b: keys at 2 s and 4 s sampled at 2.5 s give 0.25. The
  // subtraction and division stay in double, and only the ratio is narrowed.
  const float u = times_[b] > times_[a] ? static_cast<float>((t - times_[a]) / (times_[b] - times_[a])) : 1.0f;
  const XRState& xa = states_[a];
  const XRState& xb = states_[b];
  f.xr = xa;  // booleans hold the earlier key's value
  f.xr.head = lerpPose(xa.head, xb.head, u);
  for (int h = 0; h < 2; ++h) {
    const XRControllerState& ca = xa.hands[h];
    const XRControllerState& cb = xb.hands[h];
    XRControllerState& c = f.xr.hands[h];
    c.pose = lerpPose(ca.pose, cb.pose, u);
    c.grip = lerp(ca.grip, cb.grip, u);
    c.trigger = lerp(ca.trigger, cb.trigger, u);
    c.thumbstick = lerp(ca.thumbstick, cb.thumbstick, u);
  }
  sampleTracks(axes_, a, b, u, f.axes);
  // Passing key a twice makes named buttons hold the earlier key's value, like the booleans in the
  // state.
  sampleTracks(buttons_, a, a, 0.0f, f.buttons);
}

}  // namespace engine
