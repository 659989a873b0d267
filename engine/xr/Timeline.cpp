#include "engine/xr/Timeline.h"

#include "engine/math/MathUtil.h"
#include "engine/runtime/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace engine {

using nlohmann::json;

namespace {

bool floats(const json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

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
  if (j.contains("euler")) {
    if (!floats(j["euler"], f, 3)) return error = where + ".euler: expected [x, y, z] degrees", false;
    pose.rotation = Quat::euler(f[0], f[1], f[2]);
  }
  return true;
}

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

bool readHand(const json& j, XRControllerState& c, const std::string& where, std::string& error) {
  static const char* const kKeys[] = {"pos", "rot", "euler", "grip", "trigger", "primary", "secondary",
                                      "menu", "stick", "stickClick", "tracked"};
  if (!j.is_object()) return error = where + ": expected an object", false;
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
  if (!readBool(j, "tracked", c.tracked, where, error)) return false;
  if (j.contains("stick")) {
    float f[2];
    if (!floats(j["stick"], f, 2)) return error = where + ".stick: expected [x, y]", false;
    c.thumbstick = {clamp(f[0], -1.0f, 1.0f), clamp(f[1], -1.0f, 1.0f)};
  }
  return true;
}

}  // namespace

bool Timeline::parse(const std::string& text, std::string& error) {
  json doc;
  if (!parseJsonText(text, doc, error)) return error = "timeline: malformed JSON (" + error + ")", false;
  if (!doc.is_object() || !doc.contains("keys") || !doc["keys"].is_array())
    return error = "timeline: expected {\"keys\": [...]}", false;
  const json& keys = doc["keys"];
  if (keys.size() > kMaxKeys) return error = "timeline: more than " + std::to_string(kMaxKeys) + " keys", false;
  std::vector<TimelineKey> out;
  out.reserve(keys.size());
  TimelineFrame cur;
  for (size_t i = 0; i < keys.size(); ++i) {
    const json& k = keys[i];
    const std::string where = "timeline: keys[" + std::to_string(i) + "]";
    if (!k.is_object() || !k.contains("t") || !k["t"].is_number())
      return error = where + ": each key needs a time \"t\" in seconds", false;
    const double t = k["t"].get<double>();
    if (!std::isfinite(t) || t < 0.0) return error = where + ".t: expected a time >= 0", false;
    if (!out.empty() && t < out.back().t) return error = where + ".t: keys must be in time order", false;
    for (auto it = k.begin(); it != k.end(); ++it) {
      const std::string& key = it.key();
      if (key == "t") continue;
      if (key == "head") {
        if (!it->is_object()) return error = where + ".head: expected an object", false;
        if (!readPose(*it, cur.xr.head, where + ".head", error)) return false;
      } else if (key == "left" || key == "right") {
        if (!readHand(*it, cur.xr.hands[key == "left" ? 0 : 1], where + "." + key, error)) return false;
      } else if (key == "axes") {
        if (!it->is_object()) return error = where + ".axes: expected an object of numbers", false;
        for (auto a = it->begin(); a != it->end(); ++a) {
          if (!a->is_number()) return error = where + ".axes." + a.key() + ": expected a number", false;
          cur.axes[a.key()] = clamp(a->get<float>(), -1.0f, 1.0f);
        }
      } else if (key == "buttons") {
        if (!it->is_object()) return error = where + ".buttons: expected an object of booleans", false;
        for (auto b = it->begin(); b != it->end(); ++b) {
          if (!b->is_boolean()) return error = where + ".buttons." + b.key() + ": expected true or false", false;
          cur.buttons[b.key()] = b->get<bool>();
        }
      } else {
        return error = where + "." + key + ": unknown key", false;
      }
    }
    out.push_back(TimelineKey{t, cur});
  }
  keys_ = std::move(out);
  return true;
}

bool Timeline::loadFile(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return error = file.string() + ": cannot read file", false;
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

TimelineFrame Timeline::sample(double t) const {
  TimelineFrame f;
  sampleInto(t, f);
  return f;
}

void Timeline::sampleInto(double t, TimelineFrame& f) const {
  // Copy-assigning into f reuses its map nodes, so sampling the same timeline every frame
  // allocates nothing once the named axes and buttons have been seen.
  if (keys_.empty()) {
    f = TimelineFrame{};
    return;
  }
  if (t <= keys_.front().t) {
    f = keys_.front().frame;
    return;
  }
  if (t >= keys_.back().t) {
    f = keys_.back().frame;
    return;
  }
  // First key strictly after t; the previous one is at or before t.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](double v, const TimelineKey& k) { return v < k.t; });
  const TimelineKey& b = *it;
  const TimelineKey& a = *(it - 1);
  const float u = b.t > a.t ? static_cast<float>((t - a.t) / (b.t - a.t)) : 1.0f;
  f = a.frame;  // booleans hold the earlier key's value
  f.xr.head = lerpPose(a.frame.xr.head, b.frame.xr.head, u);
  for (int h = 0; h < 2; ++h) {
    const XRControllerState& ca = a.frame.xr.hands[h];
    const XRControllerState& cb = b.frame.xr.hands[h];
    XRControllerState& c = f.xr.hands[h];
    c.pose = lerpPose(ca.pose, cb.pose, u);
    c.grip = lerp(ca.grip, cb.grip, u);
    c.trigger = lerp(ca.trigger, cb.trigger, u);
    c.thumbstick = lerp(ca.thumbstick, cb.thumbstick, u);
  }
  for (auto& [name, v] : f.axes) {
    auto bv = b.frame.axes.find(name);
    if (bv != b.frame.axes.end()) v = lerp(v, bv->second, u);
  }
}

}  // namespace engine
