// The two test drivers: the locomotion driver of the active ragdolls scene on the device's
// named axes and buttons (the viewer's keys), and RagdollTest's knock-down and revive timings.
// (Revived by RagdollTest, the body does not yet end standing: see RagdollTest.h.)
#include "app/GameSetup.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/SceneManager.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "ragdoll/RagdollTest.h"
#include "ragdoll/ZovActiveRagdoll.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using engine::Vec3;
using ZovRagdoll::RagdollTest;
using ZovRagdoll::ZovActiveRagdoll;

constexpr float kH = 1.0f / 90.0f;

struct Yard {
  engine::World world;
  engine::ScriptedXRDevice* device = nullptr;
  Yard() {
    zovapp::GameSetupOptions options;
    options.contentDir = zovapp::findContentDir();
    options.dataDir = std::filesystem::temp_directory_path() / "zov_ragdoll_drivers_test";
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    device = dev.get();
    options.device = std::move(dev);
    zovapp::setUpGameWorld(world, std::move(options));
    EXPECT_TRUE(engine::SceneManager::get(world)->loadSceneFileNow(zovapp::findContentDir() / "scenes/ActiveRagdolls.json"));
  }
  void run(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kH + 0.5); i < n; ++i) world.frame(kH);
  }
  engine::GameObject& object(const char* name) {
    engine::GameObject* g = world.scene().find(name);
    EXPECT_NE(g, nullptr) << name;
    return *g;
  }
};

TEST(RagdollDrivers, LocomotionFeedsTheAnimatedModelFromTheAxesAndButtons) {
  Yard y;
  engine::GameObject& main = y.object("ActiveRagdoll");
  y.device->timeline().addKey(0, [](engine::TimelineFrame& f) {
    f.axes["Vertical"] = 1;
    f.axes["Horizontal"] = -0.5f;
    f.buttons["Fire1"] = true;
  });
  y.run(0.5);
  auto* rig = main.getComponent<ZovActiveRagdoll>();
  ASSERT_TRUE(rig && rig->animator);
  engine::Animator& a = *rig->animator;
  EXPECT_EQ(a.getFloat("DirY"), 1.0f);
  EXPECT_EQ(a.getFloat("DirX"), -0.5f);
  EXPECT_TRUE(a.getBool("IsMoving"));
  EXPECT_TRUE(a.getBool("Boxing"));
  EXPECT_FALSE(a.getBool("Jump"));
  // Facing the head's horizontal forward (+z here), leaning 2 degrees forward and 1 to the side.
  const engine::Quat want = engine::Quat::euler(0, 0, 0) * engine::Quat::angleAxis(2, {1, 0, 0}) *
                            engine::Quat::angleAxis(1, {0, 0, 1});
  EXPECT_LT(engine::Quat::angle(main.transform().rotation(), want), 0.05f);
}

TEST(RagdollDrivers, RagdollTestKnocksTheBodyDownAndRevivesItAfterTwoSeconds) {
  Yard y;
  // A second rig, its own state machine parked in Dead, on the driver.
  engine::GameObject* t = engine::Assets::get(y.world)->templateObject("ActiveRagdoll");
  ASSERT_NE(t, nullptr);
  engine::GameObject& main = engine::instantiate(*t, {1.6f, 0, 1.6f}, engine::Quat::identity());
  auto* rig = main.getComponent<ZovActiveRagdoll>();
  rig->state = ZovRagdoll::RagdollState::Dead;
  auto* driver = &main.addComponent<RagdollTest>();
  ASSERT_TRUE(driver && rig);
  y.run(2.5);
  ASSERT_TRUE(driver->alive);
  // A tackle: the upper body shoved forward and the hips wrenched over for a few frames.
  for (size_t i = 0; i < 9; ++i) rig->ragdollBones[i].rb->addForce({0, 0, 6}, engine::ForceMode::VelocityChange);
  double downAt = 0;
  for (int i = 0; i < 60 && driver->alive; ++i) {
    if (i < 10) rig->ragdollBones[0].rb->addTorque({40, 0, 0}, engine::ForceMode::VelocityChange);
    y.run(kH);
    downAt = y.world.time().time();
  }
  ASSERT_FALSE(driver->alive) << rig->ragdollBones[0].boneTracker->rotationError.magnitude() << " j " << driver->justRevived;
  EXPECT_TRUE(driver->cJoint);
  EXPECT_FALSE(rig->ragdollBones[0].boneTracker->isActive);
  EXPECT_EQ(rig->ragdollBones[0].tuning->multiply, 0.0f);
  y.run(1.9);
  EXPECT_FALSE(driver->revive);
  y.run(0.2);
  EXPECT_TRUE(driver->revive);
  // The main object came under the hips, and stays there while the joint drags it along.
  y.run(0.3);
  const Vec3 hips = rig->ragdollBones[0].physical->position();
  EXPECT_NEAR(main.transform().position().x, hips.x, 0.25f);
  EXPECT_NEAR(main.transform().position().z, hips.z, 0.25f);
  // The ramp at 0.2 per second reaches full strength five seconds later.
  y.run(5.2);
  EXPECT_TRUE(rig->IsRagdollActive());
  EXPECT_TRUE(driver->alive);
  EXPECT_FALSE(driver->revive);
  EXPECT_FALSE(driver->cJoint);
  EXPECT_FALSE(rig->animator->getBool("GetUpBack") || rig->animator->getBool("GetUpFront"));
  EXPECT_GT(y.world.time().time() - downAt, 7.0);


}

}  // namespace
