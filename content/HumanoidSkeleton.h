#pragma once
// The procedural humanoid: a T-pose skeleton for a given standing height (facing +z, y up, feet
// on the object's origin), its avatar (bone map and rest pose) and the capsules and boxes of its
// body. Proportions follow average adult anthropometry as fractions of the height.
//
// Bone frames: every bone's rest world rotation is identity except the finger phalanges, whose
// local z runs along the finger and whose local x is the curl axis (a positive turn about x
// closes the finger towards the palm), so a one-axis finger driver needs no per-bone set-up.
#include "engine/animation/Avatar.h"
#include "engine/animation/HumanBone.h"
#include "engine/math/Vec3.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Scene;
class Transform;
}  // namespace engine

struct HumanoidSkeleton {
  float height = 1.8f;  // metres
  // Rest local pose of each bone relative to its humanoid parent (the object root for the hips).
  std::array<engine::Vec3, engine::kHumanBoneCount> localPosition{};
  std::array<engine::Quat, engine::kHumanBoneCount> localRotation{};
};

// Skeleton for a standing height in metres (clamped to 0.5..2.5).
HumanoidSkeleton makeHumanoidSkeleton(float height);

// Avatar whose bone names are the humanoid names and whose rest pose is this skeleton, so
// assigning it to an animator gives the body these proportions.
std::shared_ptr<engine::Avatar> makeHumanoidAvatar(const HumanoidSkeleton& s, std::string name);

// World-space rest position of a bone (object at the origin, no rotation).
engine::Vec3 humanoidRestPosition(const HumanoidSkeleton& s, engine::HumanBone b);

// One solid piece of the body, in its bone's local frame.
struct HumanoidBodyPart {
  enum class Shape { Capsule, Box, Sphere };
  engine::HumanBone bone = engine::HumanBone::Hips;
  Shape shape = Shape::Capsule;
  engine::Vec3 center{};  // metres, bone local
  // Capsule: radius and total height along `axis`; box: full extents; sphere: radius in x.
  engine::Vec3 size{};
  int axis = 1;       // capsule axis in the bone frame: 0 x, 1 y, 2 z
  float mass = 1.0f;  // kg, from average segment mass fractions of a 75 kg adult scaled by height^3
};

// The body: pelvis, three torso blocks, neck, head, limbs, hands and feet.
std::vector<HumanoidBodyPart> humanoidBodyParts(const HumanoidSkeleton& s);

// Builds the bone objects below `parent` (children named after the bones, parents before
// children, fingers in thumb, index, middle, ring, little order). Returns the hips object.
engine::GameObject& buildHumanoidBones(engine::Scene& scene, const HumanoidSkeleton& s, engine::Transform& parent);
