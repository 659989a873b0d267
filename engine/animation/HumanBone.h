#pragma once
// The humanoid bone vocabulary shared by animators, clips, avatars and IK. Ids are stable (they
// are stored by name in files, never by number, but code tables index by them).
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class HumanBone : int {
  Hips,
  LeftUpperLeg, RightUpperLeg, LeftLowerLeg, RightLowerLeg, LeftFoot, RightFoot,
  Spine, Chest, UpperChest, Neck, Head,
  LeftShoulder, RightShoulder, LeftUpperArm, RightUpperArm, LeftLowerArm, RightLowerArm,
  LeftHand, RightHand, LeftToes, RightToes, LeftEye, RightEye, Jaw,
  LeftThumbProximal, LeftThumbIntermediate, LeftThumbDistal,
  LeftIndexProximal, LeftIndexIntermediate, LeftIndexDistal,
  LeftMiddleProximal, LeftMiddleIntermediate, LeftMiddleDistal,
  LeftRingProximal, LeftRingIntermediate, LeftRingDistal,
  LeftLittleProximal, LeftLittleIntermediate, LeftLittleDistal,
  RightThumbProximal, RightThumbIntermediate, RightThumbDistal,
  RightIndexProximal, RightIndexIntermediate, RightIndexDistal,
  RightMiddleProximal, RightMiddleIntermediate, RightMiddleDistal,
  RightRingProximal, RightRingIntermediate, RightRingDistal,
  RightLittleProximal, RightLittleIntermediate, RightLittleDistal,
  Count
};

inline constexpr int kHumanBoneCount = static_cast<int>(HumanBone::Count);
inline constexpr int index(HumanBone b) { return static_cast<int>(b); }

// The bone's name ("LeftUpperArm"); also the default transform name the animator looks for.
std::string_view humanBoneName(HumanBone b);
// The bone with that exact name, if any.
std::optional<HumanBone> humanBoneFromName(std::string_view name);
// The nearest humanoid ancestor in the standard hierarchy (Hips has none). Optional bones
// (UpperChest, Neck, shoulders, toes, eyes, jaw, fingers) hang from their usual parents.
std::optional<HumanBone> humanBoneParent(HumanBone b);
// True for the bones every humanoid must map: hips, spine, head, arms, hands, legs, feet.
bool humanBoneRequired(HumanBone b);
// True for the mirror bone pairs' left member; mirror() swaps left and right ids.
HumanBone mirror(HumanBone b);

// Hand and foot goals of the IK pass.
enum class IKGoal : int { LeftHand, RightHand, LeftFoot, RightFoot };
// Elbow and knee hints of the IK pass.
enum class IKHint : int { LeftElbow, RightElbow, LeftKnee, RightKnee };
inline constexpr int kIKGoalCount = 4;

// The three bones each goal moves: upper, lower, end (upper arm, forearm, hand).
struct IKChainBones {
  HumanBone upper, lower, end;
};
IKChainBones ikChain(IKGoal g);
// The hint that bends the chain of a goal (LeftHand -> LeftElbow, LeftFoot -> LeftKnee).
inline IKHint hintFor(IKGoal g) { return static_cast<IKHint>(static_cast<int>(g)); }

}  // namespace engine
