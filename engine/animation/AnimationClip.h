#pragma once
// AnimationClip: keyframed humanoid bone rotations (relative to the rest pose) and an optional
// hips offset track. Root motion is not extracted: the animated object never moves by itself.
// Clips are immutable once built and shared between animators.
//
// File format (JSON, see content/animation/README.md):
//   {"format": "zov.clip", "version": 1, "name": "Walk", "length": 1.1, "loop": true,
//    "tracks": [{"bone": "LeftUpperLeg", "times": [0, 0.55], "euler": [[20,0,0], [-20,0,0]]}],
//    "hips": {"times": [0, 0.275], "positions": [[0,0,0], [0,0.02,0]]}}
// A track gives either "euler" (degrees, our Euler order) or "rotations" ([x,y,z,w]) per key.
#include "engine/animation/HumanBone.h"
#include "engine/animation/HumanPose.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct RotationTrack {
  HumanBone bone = HumanBone::Hips;
  std::vector<float> times;  // seconds, non-decreasing, within [0, length]
  std::vector<Quat> values;  // same count as times, unit
};

struct PositionTrack {
  std::vector<float> times;
  std::vector<Vec3> values;  // metres
};

class AnimationClip {
 public:
  std::string name;
  float length = 1.0f;  // seconds, > 0
  bool loop = true;
  std::vector<RotationTrack> tracks;
  PositionTrack hips;  // empty: no hips offset

  // Adds this clip sampled at time t (seconds; wrapped when looping, else clamped) into acc with
  // weight w (also added to acc's total weight). Bones without a track count as identity.
  void accumulate(float t, float w, PoseAccumulator& acc) const;
  // Samples only this clip (bones without a track identity).
  void sample(float t, HumanPose& out) const;
  // Bones with a track.
  HumanBoneMask animatedBones() const;
  // Checks the invariants above; returns an empty string when valid, else the first problem.
  std::string validate() const;

  // Parses a clip file's text. On failure returns null and sets error ("tracks[2].times: ...").
  static std::shared_ptr<const AnimationClip> parse(std::string_view json, std::string& error);
  // The text parse() reads back (quaternion keys).
  std::string toJson() const;

  // Bounds for readers: anything larger is refused.
  static constexpr size_t kMaxFileBytes = 8u << 20;
  static constexpr size_t kMaxTracks = 256;
  static constexpr size_t kMaxKeys = 20000;
};

using ClipHandle = std::shared_ptr<const AnimationClip>;

}  // namespace engine
