/*
 * Answers questions about humanoid bones from a constant name table and hard-coded switches. The
 * enum value is the common key: a name is found by indexing the table with it, and a name search
 * turns the matching index back into a bone. Mirroring goes through the names rather than the ids,
 * so it needs both directions of that lookup. Parents, required bones and IK chains come from the
 * switches, which have to be kept in step with the enum by hand.
 */
#include "engine/animation/HumanBone.h"

#include <array>
#include <string>

namespace engine {

namespace {

// Entry i names the bone with id i, so the order must match the enum. Too few entries would still
// compile and leave empty names at the end.
constexpr std::array<std::string_view, kHumanBoneCount> kNames = {
    "Hips",
    "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot",
    "Spine", "Chest", "UpperChest", "Neck", "Head",
    "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm",
    "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "LeftThumbProximal", "LeftThumbIntermediate", "LeftThumbDistal",
    "LeftIndexProximal", "LeftIndexIntermediate", "LeftIndexDistal",
    "LeftMiddleProximal", "LeftMiddleIntermediate", "LeftMiddleDistal",
    "LeftRingProximal", "LeftRingIntermediate", "LeftRingDistal",
    "LeftLittleProximal", "LeftLittleIntermediate", "LeftLittleDistal",
    "RightThumbProximal", "RightThumbIntermediate", "RightThumbDistal",
    "RightIndexProximal", "RightIndexIntermediate", "RightIndexDistal",
    "RightMiddleProximal", "RightMiddleIntermediate", "RightMiddleDistal",
    "RightRingProximal", "RightRingIntermediate", "RightRingDistal",
    "RightLittleProximal", "RightLittleIntermediate", "RightLittleDistal",
};

using B = HumanBone;

// Gives -1 for no parent. A bone without its own case drops to the finger arithmetic, so a new
// bone that is not a finger needs a case here.
constexpr int parentIndex(B b) {
  switch (b) {
    case B::Hips: return -1;
    case B::LeftUpperLeg: case B::RightUpperLeg: case B::Spine: return index(B::Hips);
    case B::LeftLowerLeg: return index(B::LeftUpperLeg);
    case B::RightLowerLeg: return index(B::RightUpperLeg);
    case B::LeftFoot: return index(B::LeftLowerLeg);
    case B::RightFoot: return index(B::RightLowerLeg);
    case B::LeftToes: return index(B::LeftFoot);
    case B::RightToes: return index(B::RightFoot);
    case B::Chest: return index(B::Spine);
    case B::UpperChest: return index(B::Chest);
    // Neck and shoulders hang from the upper chest; a skeleton without one maps them under the
    // chest, which the animator handles by walking real transforms, not this table.
    case B::Neck: case B::LeftShoulder: case B::RightShoulder: return index(B::UpperChest);
    case B::Head: return index(B::Neck);
    case B::LeftEye: case B::RightEye: case B::Jaw: return index(B::Head);
    case B::LeftUpperArm: return index(B::LeftShoulder);
    case B::RightUpperArm: return index(B::RightShoulder);
    case B::LeftLowerArm: return index(B::LeftUpperArm);
    case B::RightLowerArm: return index(B::RightUpperArm);
    case B::LeftHand: return index(B::LeftLowerArm);
    case B::RightHand: return index(B::RightLowerArm);
    default: break;
  }
  // Fingers: proximal under the hand, the next two under the previous phalanx.
  const int i = index(b);
  // Relies on each hand's finger ids being consecutive, three per finger. LeftIndexIntermediate is
  // 29 and the left block starts at 25, so rel is 4, 4 % 3 is 1 and the parent is 28,
  // LeftIndexProximal. RightIndexProximal is 43, rel 3, which gives RightHand.
  const int leftFirst = index(B::LeftThumbProximal), rightFirst = index(B::RightThumbProximal);
  const bool left = i < rightFirst;
  const int rel = i - (left ? leftFirst : rightFirst);
  if (rel % 3 == 0) return index(left ? B::LeftHand : B::RightHand);
  return i - 1;
}

}  // namespace

std::string_view humanBoneName(HumanBone b) {
  const int i = index(b);
  return i >= 0 && i < kHumanBoneCount ? kNames[static_cast<size_t>(i)] : std::string_view{};
}

std::optional<HumanBone> humanBoneFromName(std::string_view name) {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (kNames[static_cast<size_t>(i)] == name) return static_cast<HumanBone>(i);
  return std::nullopt;
}

std::optional<HumanBone> humanBoneParent(HumanBone b) {
  // Stops Count and stray casts, which parentIndex would otherwise treat as fingers.
  if (index(b) < 0 || index(b) >= kHumanBoneCount) return std::nullopt;
  const int p = parentIndex(b);
  if (p < 0) return std::nullopt;
  return static_cast<HumanBone>(p);
}

bool humanBoneRequired(HumanBone b) {
  switch (b) {
    case B::Hips: case B::Spine: case B::Head:
    case B::LeftUpperArm: case B::RightUpperArm: case B::LeftLowerArm: case B::RightLowerArm:
    case B::LeftHand: case B::RightHand:
    case B::LeftUpperLeg: case B::RightUpperLeg: case B::LeftLowerLeg: case B::RightLowerLeg:
    case B::LeftFoot: case B::RightFoot:
      return true;
    default:
      return false;
  }
}

HumanBone mirror(HumanBone b) {
  // Works on the spelling: LeftHand becomes RightHand. Centre bones such as Spine have neither
  // prefix and map to themselves, as does an id out of range, whose name is empty.
  const std::string_view n = humanBoneName(b);
  std::string s;
  if (n.starts_with("Left"))
    s = "Right" + std::string(n.substr(4));
  else if (n.starts_with("Right"))
    s = "Left" + std::string(n.substr(5));
  else
    return b;
  return humanBoneFromName(s).value_or(b);
}

IKChainBones ikChain(IKGoal g) {
  switch (g) {
    case IKGoal::LeftHand: return {B::LeftUpperArm, B::LeftLowerArm, B::LeftHand};
    case IKGoal::RightHand: return {B::RightUpperArm, B::RightLowerArm, B::RightHand};
    case IKGoal::LeftFoot: return {B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot};
    case IKGoal::RightFoot: return {B::RightUpperLeg, B::RightLowerLeg, B::RightFoot};
  }
  // Reached only by a value outside the four enumerators, which gets the left arm.
  return {B::LeftUpperArm, B::LeftLowerArm, B::LeftHand};
}

}  // namespace engine
