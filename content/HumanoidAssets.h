#pragma once
// Registers the procedural humanoid's animation assets with a world's animation system, and
// spawns animated humanoids.
//   clips:       see HumanoidClips.h (by clip name)
//   avatars:     "Humanoid155" ... "Humanoid190": eight bodies from 1.55 m to 1.90 m in 5 cm steps
//                (index i is 1.55 + 0.05 i), and "Humanoid" (1.80 m)
//   controllers: "animation/Humanoid.controller.json" (locomotion, crouch, boxing, aim, hits) and
//                "animation/Hand.controller.json" ("Trigger" and "Grip" floats)
#include "content/HumanoidSkeleton.h"
#include "engine/animation/AnimationAssets.h"

#include <string>

namespace engine {
class Animator;
class World;
}  // namespace engine

inline constexpr const char* kHumanoidController = "animation/Humanoid.controller.json";
inline constexpr const char* kHandController = "animation/Hand.controller.json";

void registerHumanoidAssets(engine::AnimationAssets& assets);
// Name of the avatar closest to a height ("Humanoid175").
std::string humanoidAvatarName(float height);

// A root object named `name` with an Animator (controller kHumanoidController, avatar for the
// height) over a freshly built skeleton; the animation system is added and the assets are
// registered on first use, so call it from set-up code, not from component hooks.
engine::GameObject& spawnAnimatedHumanoid(engine::World& world, float height, std::string name,
                                          engine::Transform* parent = nullptr);
