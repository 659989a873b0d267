/*
 * Fills a world's animation assets with clips and fixed-height avatars, and assembles humanoids
 * from one skeleton that bones, skin and avatar all share.
 */
#include "content/HumanoidAssets.h"

#include "content/HumanoidBodyMesh.h"
#include "content/HumanoidClips.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"

#include <cmath>

using namespace engine;

void registerHumanoidAssets(AnimationAssets& assets) {
  for (ClipHandle& c : makeHumanoidClips()) assets.addClip(std::move(c));
  for (int i = 0; i < 8; ++i) {
    const float h = 1.55f + 0.05f * static_cast<float>(i);
    assets.addAvatar(makeHumanoidAvatar(makeHumanoidSkeleton(h), humanoidAvatarName(h)));
  }
  assets.addAvatar(makeHumanoidAvatar(makeHumanoidSkeleton(1.8f), "Humanoid"));
}

std::string humanoidAvatarName(float height) {
  // Twenty steps per metre make 5 cm steps: 1.73 gives 34.6, rounds to 35, and names
  // "Humanoid175".
  const int cm = static_cast<int>(std::lround(clamp(height, 1.55f, 1.9f) * 20.0f)) * 5;
  return "Humanoid" + std::to_string(cm);
}

GameObject& spawnAnimatedHumanoid(World& world, float height, std::string name, Transform* parent) {
  AnimationAssets& assets = AnimationSystem::of(world).assets();
  // "Humanoid" is the last asset registered, so finding it means the set is already in.
  if (!assets.avatar("Humanoid")) registerHumanoidAssets(assets);
  const HumanoidSkeleton s = makeHumanoidSkeleton(height);
  GameObject& root = world.scene().createObject(std::move(name), parent);
  // Bones must exist before the skin, which binds to them by name.
  buildHumanoidBones(world.scene(), s, root.transform());
  addHumanoidSkin(root, s);
  Animator& a = root.addComponent<Animator>();
  // Built from this exact skeleton, not the nearest 5 cm avatar.
  a.setAvatar(makeHumanoidAvatar(s, "Humanoid" + formatFloat(s.height)));
  a.setController(std::string_view(kHumanoidController));
  return root;
}
