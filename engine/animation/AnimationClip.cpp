/*
 * Loads, checks, saves and samples keyframed humanoid clips. parse builds the tracks from JSON and
 * ends with validate, which establishes what sampling relies on: matching key counts, ordered
 * times and unit rotations. accumulate maps the time into the clip, finds the surrounding keys
 * with locate and adds weighted values to a PoseAccumulator, so several clips can be blended
 * before the pose is resolved. sample runs the same path for one clip.
 */
#include "engine/animation/AnimationClip.h"

#include "engine/animation/JsonRead.h"
#include "engine/math/MathUtil.h"
#include "engine/runtime/JsonText.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Index of the key at or before t and the fraction towards the next key.
void locate(const std::vector<float>& times, float t, size_t& i0, size_t& i1, float& f) {
  // Needs at least one key and times that do not decrease.
  const size_t n = times.size();
  if (n == 1 || t <= times.front()) {
    i0 = i1 = 0;
    f = 0;
    return;
  }
  if (t >= times.back()) {
    i0 = i1 = n - 1;
    f = 0;
    return;
  }
  // The exits above leave t strictly between the first and last times, so i1 is at least 1 and
  // below n. With times {0, 0.5, 1} and t = 0.6, i1 is 2, i0 is 1 and f is 0.2. Where inner keys
  // share a time, t equal to it selects the last of them.
  const auto it = std::upper_bound(times.begin(), times.end(), t);
  i1 = static_cast<size_t>(it - times.begin());
  i0 = i1 - 1;
  const float span = times[i1] - times[i0];
  // Keys almost at the same time would make the division blow up; the earlier key is used instead.
  f = span > 1e-9f ? (t - times[i0]) / span : 0.0f;
}

}  // namespace

void AnimationClip::accumulate(float t, float w, PoseAccumulator& acc) const {
  if (w <= 0.0f) return;
  // Keeps the time mapping off a zero length in a clip that was filled in code and not validated.
  const float len = length > 1e-6f ? length : 1e-6f;
  // With length 2 and t = 5, a looping clip samples at 1 and a non-looping one holds its end at 2.
  const float ct = loop ? repeat(t, len) : clamp(t, 0.0f, len);
  for (const RotationTrack& tr : tracks) {
    // locate reads the first and last key, so a track without keys must be skipped.
    if (tr.times.empty()) continue;
    size_t i0, i1;
    float f;
    locate(tr.times, ct, i0, i1, f);
    // Neighbouring keys are close (clips are sampled densely), where normalised lerp matches
    // slerp to a few hundredths of a degree and needs no trigonometry.
    const Quat q = i0 == i1 ? tr.values[i0] : Quat::lerp(tr.values[i0], tr.values[i1], f);
    acc.addRotation(index(tr.bone), q, w);
  }
  if (!hips.times.empty()) {
    size_t i0, i1;
    float f;
    locate(hips.times, ct, i0, i1, f);
    acc.addHips(lerpUnclamped(hips.values[i0], hips.values[i1], f), w);
  }
  // Added once per clip, after its tracks and even if it has none; a clip with weight zero or less
  // has already returned and adds nothing.
  acc.addWeight(w);
}

void AnimationClip::sample(float t, HumanPose& out) const {
  PoseAccumulator acc;
  acc.clear();
  accumulate(t, 1.0f, acc);
  acc.resolve(out);
}

HumanBoneMask AnimationClip::animatedBones() const {
  HumanBoneMask m;
  // Counts rotation tracks only: a clip with nothing but hips positions gives an empty mask.
  for (const RotationTrack& tr : tracks) m.set(static_cast<size_t>(index(tr.bone)));
  return m;
}

std::string AnimationClip::validate() const {
  // Written as a negated comparison so that NaN fails too.
  if (!(length > 0.0f) || !std::isfinite(length)) return "length: must be a positive number";
  if (tracks.size() > kMaxTracks) return "tracks: too many";
  auto checkTimes = [&](const std::vector<float>& times, size_t values) -> std::string {
    if (times.size() != values) return "times and values differ in count";
    if (times.size() > kMaxKeys) return "too many keys";
    for (size_t i = 0; i < times.size(); ++i) {
      // The small tolerance admits a last key that rounding put just past the end: for length 2,
      // times up to about 2.00002 pass.
      if (!std::isfinite(times[i]) || times[i] < 0.0f || times[i] > length * (1.0f + 1e-5f))
        return "times: outside [0, length]";
      // locate's binary search needs this order. Equal neighbours are allowed and make the value
      // jump at that time.
      if (i > 0 && times[i] < times[i - 1]) return "times: must not decrease";
    }
    return {};
  };
  HumanBoneMask seen;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const RotationTrack& tr = tracks[i];
    const std::string where = "tracks[" + std::to_string(i) + "]";
    // The range check comes first because the bone's index selects the bit tested next.
    if (index(tr.bone) < 0 || index(tr.bone) >= kHumanBoneCount) return where + ".bone: unknown";
    if (seen.test(static_cast<size_t>(index(tr.bone)))) return where + ".bone: repeated";
    seen.set(static_cast<size_t>(index(tr.bone)));
    if (tr.times.empty()) return where + ".times: empty";
    if (std::string e = checkTimes(tr.times, tr.values.size()); !e.empty()) return where + ": " + e;
    // A norm of 0.9995 passes and 1.002 does not. Finiteness is tested separately because a NaN
    // norm would compare false and slip through.
    for (const Quat& q : tr.values)
      if (!q.isFinite() || std::fabs(q.norm() - 1.0f) > 1e-3f) return where + ": rotation not unit";
  }
  // Hips are optional: no times and no positions pass, while positions without times fail the
  // count check.
  if (std::string e = checkTimes(hips.times, hips.values.size()); !e.empty()) return "hips: " + e;
  for (const Vec3& v : hips.values)
    if (!v.isFinite()) return "hips: position not finite";
  return {};
}

std::shared_ptr<const AnimationClip> AnimationClip::parse(std::string_view text, std::string& error) {
  using nlohmann::json;
  json j;
  if (!parseJsonObjectText(text, kMaxFileBytes, j, error)) return nullptr;
  JsonReader r(error);
  auto clip = std::make_shared<AnimationClip>();
  if (!r.expectFormat(j, "zov.clip", 1)) return nullptr;
  if (!r.string(j, "name", clip->name, true)) return nullptr;
  if (!r.number(j, "length", clip->length, true)) return nullptr;
  if (!r.boolean(j, "loop", clip->loop, false)) return nullptr;
  // A clip without tracks is accepted and animates no rotations.
  if (j.contains("tracks")) {
    const json& ts = j["tracks"];
    if (!ts.is_array() || ts.size() > kMaxTracks) return r.fail("tracks", "must be an array of at most 256 tracks");
    for (size_t i = 0; i < ts.size(); ++i) {
      const std::string where = "tracks[" + std::to_string(i) + "]";
      const json& t = ts[i];
      if (!t.is_object()) return r.fail(where, "must be an object");
      RotationTrack tr;
      std::string boneName;
      if (!r.string(t, "bone", boneName, true, where)) return nullptr;
      const auto bone = humanBoneFromName(boneName);
      if (!bone) return r.fail(where + ".bone", "unknown humanoid bone \"" + boneName + "\"");
      tr.bone = *bone;
      if (!r.floats(t, "times", tr.times, kMaxKeys, where)) return nullptr;
      // When a track has both forms, "euler" is used and "rotations" is not read.
      if (t.contains("euler")) {
        std::vector<Vec3> e;
        if (!r.vec3s(t, "euler", e, kMaxKeys, where)) return nullptr;
        for (const Vec3& a : e) tr.values.push_back(Quat::euler(a));
      } else {
        if (!r.quats(t, "rotations", tr.values, kMaxKeys, where)) return nullptr;
        for (Quat& q : tr.values) {
          // Checked before normalising, since a near-zero quaternion has no direction to keep.
          // Others need not be unit length in the file: (0, 0, 0, 2) becomes (0, 0, 0, 1).
          if (q.norm() < 1e-3f) return r.fail(where + ".rotations", "zero quaternion");
          q = q.normalized();
        }
      }
      clip->tracks.push_back(std::move(tr));
    }
  }
  if (j.contains("hips")) {
    const json& h = j["hips"];
    if (!h.is_object()) return r.fail("hips", "must be an object");
    if (!r.floats(h, "times", clip->hips.times, kMaxKeys, "hips")) return nullptr;
    if (!r.vec3s(h, "positions", clip->hips.values, kMaxKeys, "hips")) return nullptr;
  }
  // The arrays were read separately, so differing key counts, unordered times and repeated bones
  // are caught here.
  if (std::string e = clip->validate(); !e.empty()) {
    error = e;
    return nullptr;
  }
  return clip;
}

std::string AnimationClip::toJson() const {
  using nlohmann::json;
  json j;
  j["format"] = "zov.clip";
  j["version"] = 1;
  j["name"] = name;
  j["length"] = length;
  j["loop"] = loop;
  json ts = json::array();
  for (const RotationTrack& tr : tracks) {
    json t;
    t["bone"] = std::string(humanBoneName(tr.bone));
    t["times"] = tr.times;
    json rs = json::array();
    for (const Quat& q : tr.values) rs.push_back({q.x, q.y, q.z, q.w});
    // Written as quaternions even if the clip was read from Euler angles, so saving does not keep
    // the source form.
    t["rotations"] = rs;
    ts.push_back(t);
  }
  j["tracks"] = ts;
  // Left out when there are no keys, which parse reads back as a clip without hips motion.
  if (!hips.times.empty()) {
    json ps = json::array();
    for (const Vec3& p : hips.values) ps.push_back({p.x, p.y, p.z});
    j["hips"] = {{"times", hips.times}, {"positions", ps}};
  }
  return j.dump(1);
}

}  // namespace engine
