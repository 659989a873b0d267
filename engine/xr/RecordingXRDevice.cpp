/*
 * Wraps another device and turns each update into one JSON key of a timeline. An update samples
 * the inner device, writes the differences from the last written values into a pending key, and
 * passes that key's text through the timeline reader to get the state the game sees. Named reads
 * made later in the frame add to the same key, so it stays open until the next update or a call
 * for the text moves it into the accumulated string.
 */
#include "engine/xr/RecordingXRDevice.h"

#include "engine/math/MathUtil.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace engine {

using nlohmann::json;

struct RecordingXRDevice::Pending {
  json key;  // null once written out
};

namespace {

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Adds to `out` each of pose's parts that is finite and differs from what was written before
// (`written` follows); a non-finite part is left out, so the reader holds the last one.
void diffPose(const XRPose& pose, XRPose& written, json& out) {
  if (finite(pose.position) && !(pose.position == written.position)) {
    out["pos"] = {pose.position.x, pose.position.y, pose.position.z};
    written.position = pose.position;
  }
  // The comparison uses the raw components, not the normalised rotation the reader produces, so a
  // device that keeps repeating one unnormalised quaternion writes it once.
  const Quat& q = pose.rotation;
  const Quat& w = written.rotation;
  if (finite(q) && !(q.x == w.x && q.y == w.y && q.z == w.z && q.w == w.w)) {
    out["rot"] = {q.x, q.y, q.z, q.w};
    written.rotation = q;
  }
}

void diffBool(const char* name, bool v, bool& written, json& out) {
  if (v == written) return;
  out[name] = v;
  written = v;
}

void diffFloat(const char* name, float v, float& written, json& out) {
  if (!std::isfinite(v) || v == written) return;
  out[name] = v;
  written = v;
}

}  // namespace

RecordingXRDevice::RecordingXRDevice(std::unique_ptr<XRDevice> inner)
    : inner_(std::move(inner)), pending_(std::make_unique<Pending>()) {}

// Defined here because destroying the unique_ptr needs Pending to be a complete type, and the
// header only declares it.
RecordingXRDevice::~RecordingXRDevice() = default;

void RecordingXRDevice::frameStarted(float realDeltaTime) {
  inner_->frameStarted(realDeltaTime);
  frameTimes_.push_back(realDeltaTime);
}

void RecordingXRDevice::update(double time) {
  // The previous frame's key can only be closed now, since named reads could still add to it until
  // this point.
  flush();
  inner_->update(time);
  const XRState& raw = inner_->state();
  // The reader starts from the defaults, as written_ does: the first key writes all that differs.
  json key = json::object();
  key["t"] = time;
  json head = json::object();
  diffPose(raw.head, written_.head, head);
  diffBool("poseValid", raw.headPoseValid, written_.headPoseValid, head);
  // An unchanged head or hand leaves no entry at all, which the reader takes as keeping the
  // previous values.
  if (!head.empty()) key["head"] = std::move(head);
  static const char* const kSides[2] = {"left", "right"};
  for (int h = 0; h < 2; ++h) {
    const XRControllerState& c = raw.hands[h];
    XRControllerState& w = written_.hands[h];
    json hand = json::object();
    diffPose(c.pose, w.pose, hand);
    diffFloat("grip", c.grip, w.grip, hand);
    diffFloat("trigger", c.trigger, w.trigger, hand);
    diffBool("primary", c.primaryButton, w.primaryButton, hand);
    diffBool("secondary", c.secondaryButton, w.secondaryButton, hand);
    diffBool("menu", c.menuButton, w.menuButton, hand);
    diffBool("stickClick", c.thumbstickClick, w.thumbstickClick, hand);
    diffBool("connected", c.connected, w.connected, hand);
    diffBool("poseValid", c.poseValid, w.poseValid, hand);
    if (std::isfinite(c.thumbstick.x) && std::isfinite(c.thumbstick.y) &&
        !(c.thumbstick.x == w.thumbstick.x && c.thumbstick.y == w.thumbstick.y)) {
      hand["stick"] = {c.thumbstick.x, c.thumbstick.y};
      w.thumbstick = c.thumbstick;
    }
    if (!hand.empty()) key[kSides[h]] = std::move(hand);
  }
  // The game sees what a replay reads from this key: the same reader on the same text.
  std::string error;
  // Has to run before the key is moved away below. seen_ carries over between frames, so this
  // partial key updates just the fields it names.
  Timeline::applyKeyText(key.dump(), seen_, error);
  pending_->key = std::move(key);
  // Makes every cached named value stale, so the next read of each name asks the inner device
  // again.
  ++frame_;
}

void RecordingXRDevice::sendHapticImpulse(XRHand hand, float amplitude, float duration) {
  inner_->sendHapticImpulse(hand, amplitude, duration);
}

float RecordingXRDevice::axis(std::string_view name) const {
  if (frame_ == 0) return 0.0f;  // before the first frame a replay reads nothing either
  auto it = axes_.find(name);
  if (it == axes_.end()) it = axes_.emplace(std::string(name), Named{}).first;
  Named& n = it->second;
  // The inner device is asked once per frame and name; later reads in that frame return the stored
  // value, so the game cannot see two values where the key holds one.
  if (n.frame != frame_) {
    float v = inner_->axis(name);
    // A reading of 1.5 becomes 1, and NaN repeats the last value, or 0 for a name not read before.
    v = std::isfinite(v) ? clamp(v, -1.0f, 1.0f) : n.value;
    // The first read is written even when it is 0, because n.frame is still 0 then.
    if (n.frame == 0 || v != n.value) pending_->key["axes"][it->first] = v;
    n.value = v;
    n.frame = frame_;
  }
  return n.value;
}

bool RecordingXRDevice::button(std::string_view name) const {
  if (frame_ == 0) return false;
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Named{}).first;
  Named& n = it->second;
  if (n.frame != frame_) {
    const float v = inner_->button(name) ? 1.0f : 0.0f;
    if (n.frame == 0 || v != n.value) pending_->key["buttons"][it->first] = v != 0.0f;
    n.value = v;
    n.frame = frame_;
  }
  return n.value != 0.0f;
}

void RecordingXRDevice::flush() const {
  if (pending_->key.is_null()) return;
  // The separator goes before each key but the first, so the list has no trailing comma.
  if (!keys_.empty()) keys_ += ",\n";
  keys_ += pending_->key.dump();
  pending_->key = nullptr;
}

std::string RecordingXRDevice::text() const {
  flush();
  json times = json::array();
  for (float t : frameTimes_) times.push_back(t);
  return "{\"keys\": [\n" + keys_ + "\n],\n\"frameTimes\": " + times.dump() + "}\n";
}

bool RecordingXRDevice::save(const std::filesystem::path& file, std::string& error) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text();
  // Pushes buffered bytes out first, so that the stream test below also catches a write that fails
  // late.
  out.flush();
  if (!out) return error = file.string() + ": cannot write the recording", false;
  return true;
}

}  // namespace engine
