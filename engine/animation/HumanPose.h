#pragma once
// A humanoid pose as the clips produce it: per bone a rotation relative to the bone's rest local
// rotation (the animator writes rest * rotation), and the hips' offset from their rest local
// position in metres. Bones no clip animates stay identity.
#include "engine/animation/HumanBone.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

#include <array>
#include <bitset>

namespace engine {

using HumanBoneMask = std::bitset<kHumanBoneCount>;

struct HumanPose {
  std::array<Quat, kHumanBoneCount> rotation{};
  Vec3 hipsOffset{};

  void setIdentity() {
    rotation.fill(Quat::identity());
    hipsOffset = {};
  }
};

// Weighted average of poses: quaternions summed on one hemisphere (per bone, aligned with the
// first contribution) and normalised at the end; cheap and accurate for the small angle spreads
// of blended clips.
class PoseAccumulator {
 public:
  void clear() {
    for (Quat& q : sum_) q = Quat{0, 0, 0, 0};
    boneWeight_.fill(0.0f);
    hips_ = {};
    weight_ = 0;
  }
  void addRotation(int bone, const Quat& q, float w) {
    Quat& s = sum_[static_cast<size_t>(bone)];
    const float sign = Quat::dot(s, q) < 0.0f ? -w : w;
    s.x += q.x * sign;
    s.y += q.y * sign;
    s.z += q.z * sign;
    s.w += q.w * sign;
    boneWeight_[static_cast<size_t>(bone)] += w;
  }
  void addHips(const Vec3& offset, float w) { hips_ += offset * w; }
  void addWeight(float w) { weight_ += w; }
  float weight() const { return weight_; }
  // Weight received by one bone (0 when no contribution had a track for it).
  float boneWeight(int bone) const { return boneWeight_[static_cast<size_t>(bone)]; }
  // Writes the average into out. A bone's missing weight (contributions without a track for
  // it) counts as identity, so a clip that leaves a bone alone pulls it towards rest.
  void resolve(HumanPose& out) const {
    for (int i = 0; i < kHumanBoneCount; ++i) {
      Quat s = sum_[static_cast<size_t>(i)];
      const float missing = weight_ - boneWeight_[static_cast<size_t>(i)];
      if (missing > 1e-6f) s.w += s.w < 0.0f ? -missing : missing;
      out.rotation[static_cast<size_t>(i)] = s.isZero() ? Quat::identity() : s.normalized();
    }
    out.hipsOffset = weight_ > 1e-6f ? hips_ / weight_ : Vec3{};
  }

 private:
  std::array<Quat, kHumanBoneCount> sum_{};
  std::array<float, kHumanBoneCount> boneWeight_{};
  Vec3 hips_{};
  float weight_ = 0;
};

}  // namespace engine
