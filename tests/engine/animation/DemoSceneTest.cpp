// The humanoid demo scene loads with the engine's and the content's components and plays:
// the walker walks and reaches, the ragdoll comes to rest on the floor.
#include "content/HumanoidAssets.h"
#include "content/HumanoidComponents.h"
#include "content/HumanoidDemoWalker.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace engine;

// The scene file is loaded through the real asset path, then simulated, so the checks at the end
// depend on every frame before them.
TEST(HumanoidDemoScene, LoadsWalksReachesAndTheRagdollRests) {
  World world;
  // Matches the 1/90 s passed to world.frame below, so each frame covers one fixed step's worth of
  // time.
  world.time().setFixedDeltaTime(1.0f / 90.0f);
  const char* dir = std::getenv("ZOV_CONTENT_DIR");
  const std::filesystem::path content = dir ? dir : "content";
  world.addSystem<PhysicsWorld>(world);
  registerHumanoidAssets(AnimationSystem::of(world).assets());
  Assets& assets = world.addSystem<Assets>(world, content);
  // Component types have to be registered before loadObjectsFile, which builds objects from the
  // names in the scene file.
  registerPhysicsComponents(assets.registry());
  registerAnimationComponents(assets.registry());
  registerHumanoidComponents(assets.registry());
  std::vector<GameObject*> roots;
  std::string error;
  ASSERT_TRUE(assets.loadObjectsFile(content / "animation/HumanoidDemo.json", roots, error)) << error;
  // Checked apart from the load result, so a load that succeeds but logs an error still fails.
  EXPECT_EQ(world.log().errorCount(), 0u);

  GameObject* walker = world.scene().find("Walker");
  ASSERT_TRUE(walker);
  Animator* a = walker->getComponent<Animator>();
  ASSERT_TRUE(a && a->isHuman() && a->controller());
  auto* demo = walker->getComponent<HumanoidDemoWalker>();
  // Starts huge and keeps the minimum over 360 frames (4 s), so the hand has to touch the target
  // at some moment, not at the end.
  float closest = 1e9f;
  for (int i = 0; i < 90 * 4; ++i) {
    world.frame(1.0f / 90.0f);
    closest = std::min(closest, distance(a->boneTransform(HumanBone::RightHand)->position(), demo->reachTarget()));
  }
  EXPECT_LT(closest, 0.01f);
  std::vector<Rigidbody*> bodies;
  world.scene().find("Ragdoll")->getComponentsInChildren(bodies);
  EXPECT_EQ(bodies.size(), 15u);
  for (Rigidbody* b : bodies) {
    EXPECT_LT(b->velocity().magnitude(), 0.1f) << b->gameObject().name();
    EXPECT_LT(b->transform().position().y, 0.5f) << b->gameObject().name();
  }
}

TEST(AnimationAssets, ControllerFilesComeFromTheWorldsContentFolder) {
  const char* dir = std::getenv("ZOV_CONTENT_DIR");
  const std::string content = dir ? dir : "content";
  // Copied into a string before unsetenv, because the pointer from getenv may not outlive the
  // change to the environment.
  const std::string saved = dir ? dir : "";
  // With the variable gone, the folder can only come from the Assets system added to the world.
  unsetenv("ZOV_CONTENT_DIR");
  {
    World world;
    // Taken before Assets exists, so the content folder must still be picked up when Assets is
    // added later.
    AnimationSystem& system = AnimationSystem::of(world);
    world.addSystem<Assets>(world, std::filesystem::absolute(content));
    registerHumanoidAssets(system.assets());
    GameObject& g = world.scene().createObject("X");
    Animator& a = g.addComponent<Animator>();
    EXPECT_TRUE(a.setController(std::string_view(kHumanoidController))) << system.assets().lastError();
    EXPECT_EQ(system.assets().contentDir(), std::filesystem::absolute(content).string());
  }
  // Runs after the world's scope has closed. A variable that was unset before stays unset.
  if (!saved.empty()) setenv("ZOV_CONTENT_DIR", saved.c_str(), 1);
}
