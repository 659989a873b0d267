#pragma once
// Avatar: how a skeleton's transforms map onto the humanoid bones, and optionally the rest
// pose (bone local positions and rotations) that gives the body its proportions. Assigning a
// different avatar to an animator rebinds its bones and, when the avatar carries a rest pose,
// moves the bones to it (this is how one model takes several body heights).
#include "engine/animation/HumanBone.h"
#include "engine/animation/HumanPose.h"

#include <array>
#include <memory>
#include <string>

namespace engine {

struct Avatar {
  std::string name;
  // Transform name per bone; empty leaves the bone unmapped. Looked up depth-first below the
  // animator's object, first match wins.
  std::array<std::string, kHumanBoneCount> boneNames{};
  // Rest pose of the mapped bones, applied on assignment when restMask has the bone.
  HumanBoneMask restMask;
  std::array<Vec3, kHumanBoneCount> restPosition{};
  std::array<Quat, kHumanBoneCount> restRotation{};
  float height = 0;  // standing height in metres (informative; 0 when unknown)

  // Every bone mapped to the transform of its own name ("LeftUpperArm"), no rest pose.
  static Avatar standard(std::string name = "Standard") {
    Avatar a;
    a.name = std::move(name);
    for (int i = 0; i < kHumanBoneCount; ++i) a.boneNames[static_cast<size_t>(i)] = std::string(humanBoneName(static_cast<HumanBone>(i)));
    return a;
  }
};

using AvatarHandle = std::shared_ptr<const Avatar>;

}  // namespace engine
