// A fighting character loaded from a file the way scenes are: the procedural humanoid with its
// CombatAnimator, scrolling eyes and blood decals, all bound by the names the file gives. The aim and the punches reach the animated hands.
#include "content/HumanoidAssets.h"
#include "content/HumanoidComponents.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/animation/HumanBone.h"
#include "engine/assets/Assets.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "npc/CombatAnimator.h"
#include "npc/EyeAnimation.h"
#include "npc/NPCComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Loads a fighter from a scene file into a world, adds a target in code, runs frames and then
// measures the result on the objects themselves. The shared fixture does the loading and keeps
// pointers to the fighter's parts; each test first asserts the pointers it needs, then switches on
// a mode or simply steps. Hand positions are read from the animated bones, so the checks cover the
// whole path from the loaded components to the final pose.
constexpr float kFrame = 1.0f / 90.0f;

struct Yard {
  World world;
  GameObject* fighter = nullptr;
  CombatAnimator* combat = nullptr;
  Animator* animator = nullptr;
  GameObject* target = nullptr;
  Yard() {
    // Assets and component types are registered before the load below, because the file refers to
    // them by name.
    registerHumanoidAssets(AnimationSystem::of(world).assets());
    Assets& assets = world.addSystem<Assets>(world, std::filesystem::path(ZOV_SOURCE_DIR) / "content");
    registerAnimationComponents(assets.registry());
    registerRenderComponents(assets.registry());
    registerHumanoidComponents(assets.registry());
    registerNPCComponents(assets.registry());
    std::vector<GameObject*> roots;
    std::string error;
    EXPECT_TRUE(assets.loadObjectsFile(std::filesystem::path(ZOV_SOURCE_DIR) / "tests/npc/scenes/Fighter.json", roots, error))
        << error;
    // The expectation above does not stop the constructor, so a load without exactly one root
    // returns here with the pointers still null, and the tests' own ASSERTs end them.
    if (roots.size() != 1) return;
    fighter = roots[0];
    combat = fighter->getComponent<CombatAnimator>();
    animator = fighter->getComponent<Animator>();
    // The target is not part of the file, so it is created and bound here after loading.
    target = &world.scene().createObject("PlayerHead");
    target->transform().setPosition({0.1f, 1.35f, 0.5f});
    combat->shootingTarget = &target->transform();
  }
  void step(int frames) {
    for (int i = 0; i < frames; ++i) world.frame(kFrame);
  }
  // Gives the world position of the hand bone rather than of the IK target, so it shows where the
  // arm really ended up.
  Vec3 hand(HandSide s) const {
    return animator->boneTransform(s == HandSide::LeftHand ? HumanBone::LeftHand : HumanBone::RightHand)->position();
  }
};

TEST(FighterScene, AimingPutsTheRightHandOnTheTarget) {
  Yard y;
  ASSERT_TRUE(y.combat && y.animator);
  y.combat->isShooting = true;
  // About 225 frames, which gives the aim time to settle before the single measurement below.
  y.step(static_cast<int>(2.5f / kFrame));
  EXPECT_EQ(y.combat->animator.get(), y.animator) << "the model's own animator by default";
  EXPECT_LT((y.hand(HandSide::RightHand) - y.target->transform().position()).magnitude(), 0.01f);
}

// While boxing at full weight, every fist at some moment reaches (nearly) the target, and
// between punches comes back to its guard.
TEST(FighterScene, PunchesReachTheAnimatedFists) {
  Yard y;
  ASSERT_TRUE(y.combat && y.animator);
  y.combat->boxing = true;
  y.step(static_cast<int>(2.0f / kFrame));  // weights up to 1
  // The start value is larger than any distance expected here, so the first frame replaces it. The
  // arrays are indexed by the HandSide value, which must therefore be 0 or 1.
  std::array<float, 2> nearestTarget{1e9f, 1e9f}, nearestGuard{1e9f, 1e9f};
  for (int i = 0; i < static_cast<int>(20.0f / kFrame); ++i) {
    y.step(1);
    for (HandSide s : {HandSide::LeftHand, HandSide::RightHand}) {
      const int k = static_cast<int>(s);
      const Vec3 h = y.hand(s);
      nearestTarget[k] = std::min(nearestTarget[k], (h - y.target->transform().position()).magnitude());
      // The guard position is read again each frame. Only the closest approach over the roughly
      // 1800 frames is kept, so a fist may be anywhere in a particular frame.
      nearestGuard[k] = std::min(nearestGuard[k], (h - y.combat->arm(s).ikTargetAtRestBoxing->position()).magnitude());
    }
  }
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LT(nearestTarget[k], 0.05f);
    EXPECT_LT(nearestGuard[k], 0.05f);
  }
}

// The eyes scroll the material they share; the decals leave the character, lie flat and are
// gone after 10 s.
TEST(FighterScene, EyesScrollAndBloodDecalsGoAway) {
  Yard y;
  ASSERT_TRUE(y.fighter);
  // The decals are collected before the first frame, while they are still children of the fighter;
  // afterwards they have no parent and this loop would not find them.
  std::vector<GameObject*> decals;
  for (Transform* c : y.fighter->transform().children())
    if (c->gameObject().name() == "BloodDecal") decals.push_back(&c->gameObject());
  // Without this count, an empty list would let the loops below pass without checking anything.
  ASSERT_EQ(decals.size(), 2u);
  // A Ref tests false once its object is gone, which the last loop relies on; the raw pointers
  // cannot tell.
  std::vector<Ref<GameObject>> refs(decals.begin(), decals.end());
  GameObject* eyes = y.world.scene().find("Fighter/Eyes");
  ASSERT_NE(eyes, nullptr);
  MaterialAsset* material = eyes->getComponent<EyeAnimation>()->eyes.get();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(&material->gameObject(), y.world.scene().find("Fighter/EyeMaterial"));
  y.step(90);
  EXPECT_NEAR(material->material.mainTextureOffset.x, 0.25f, 1e-3f);
  for (const Ref<GameObject>& d : refs) {
    ASSERT_TRUE(d);
    EXPECT_EQ(d->transform().parent(), nullptr);
    EXPECT_LT((d->transform().rotation() * Vec3::up() - Vec3::up()).magnitude(), 1e-5f);
  }
  // The 90 frames above made one second; 9.1 s more brings the total to about 10.1 s, just past
  // the decals' lifetime.
  y.step(static_cast<int>(9.1f / kFrame));
  for (const Ref<GameObject>& d : refs) EXPECT_FALSE(d);
}

}  // namespace
