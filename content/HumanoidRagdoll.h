#pragma once
// The physical twin of the procedural humanoid: the same bone tree with a rigid body on each of
// the 15 main bones, colliders from the body parts (pieces on bones without a body, such as the
// spine or the neck, join the body above them), a D6 joint from each body to the one above it
// with human angular limits (elbows and knees one way only), and collisions between
// neighbouring bodies ignored, since their shapes overlap at the joints. Build it inactive
// under a template root to spawn copies.
#include "content/HumanoidSkeleton.h"

#include <array>

namespace engine {
class ConfigurableJoint;
class Rigidbody;
class PhysicsWorld;
}  // namespace engine

struct HumanoidRagdollOptions {
  int layer = 10;          // physics layer of every bone object (character bodies)
  float angularDrag = 0.5f;
  float drag = 0.05f;
};

struct HumanoidRagdoll {
  // The bones that carry bodies, in this order.
  static constexpr std::array<engine::HumanBone, 15> kBodyBones = {
      engine::HumanBone::Hips,          engine::HumanBone::Chest,         engine::HumanBone::Head,
      engine::HumanBone::RightUpperArm, engine::HumanBone::RightLowerArm, engine::HumanBone::RightHand,
      engine::HumanBone::LeftUpperArm,  engine::HumanBone::LeftLowerArm,  engine::HumanBone::LeftHand,
      engine::HumanBone::RightUpperLeg, engine::HumanBone::RightLowerLeg, engine::HumanBone::RightFoot,
      engine::HumanBone::LeftUpperLeg,  engine::HumanBone::LeftLowerLeg,  engine::HumanBone::LeftFoot};
  // The body each body hangs from (index into kBodyBones; -1 for the hips).
  static constexpr std::array<int, 15> kParentBody = {-1, 0, 1, 1, 3, 4, 1, 6, 7, 0, 9, 10, 0, 12, 13};

  engine::GameObject* hips = nullptr;
  std::array<engine::Rigidbody*, 15> bodies{};
  std::array<engine::ConfigurableJoint*, 15> joints{};  // joints[i] ties bodies[i] to its parent (none for the hips)
  float totalMass = 0;  // kg
};

// Builds the bones below `parent` with bodies and colliders. Ignore pairs are registered with
// the world's physics system when it has one.
HumanoidRagdoll buildHumanoidRagdoll(engine::Scene& scene, const HumanoidSkeleton& s, engine::Transform& parent,
                                     const HumanoidRagdollOptions& options = {});
