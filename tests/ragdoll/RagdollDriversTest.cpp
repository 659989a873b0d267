// The two test drivers: the locomotion driver of the active ragdolls scene on the device's
// named axes and buttons (the viewer's keys), and RagdollTest's knock-down and revive timings.
#include "app/GameSetup.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/SceneManager.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "ragdoll/RagdollTest.h"
#include "ragdoll/ZovActiveRagdoll.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using engine::Vec3;
using ZovRagdoll::RagdollTest;
using ZovRagdoll::ZovActiveRagdoll;

constexpr float kH = 1.0f / 90.0f;

struct Yard {
  testsupport::TempDir data{"ragdoll_drivers"};  // the save folder, outliving the world
  engine::World world;
  engine::ScriptedXRDevice* device = nullptr;
  Yard() {
    zovapp::GameSetupOptions options;
    options.contentDir = zovapp::findContentDir();
    options.dataDir = data.path();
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
  // The scene's second rig, its own state machine parked in Dead, on the driver.
  engine::GameObject& main = y.object("RagdollTestDummy");
  auto* rig = main.getComponent<ZovActiveRagdoll>();
  auto* driver = main.getComponent<RagdollTest>();
  ASSERT_TRUE(driver && rig);
  EXPECT_EQ(rig->state, ZovRagdoll::RagdollState::Dead);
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
  // The ramp at 0.2 per second reaches full strength five seconds later. All the way the body
  // stays on the ground: it pushes itself up, never off into the air.
  float highest = 0;
  for (int i = 0, n = static_cast<int>(5.2 / kH); i < n; ++i) {
    y.run(kH);
    highest = std::max(highest, rig->ragdollBones[0].physical->position().y);
  }
  EXPECT_LT(highest, 1.3f);
  EXPECT_TRUE(rig->IsRagdollActive());
  EXPECT_TRUE(driver->alive);
  EXPECT_FALSE(driver->revive);
  EXPECT_FALSE(driver->cJoint);
  EXPECT_FALSE(rig->animator->getBool("GetUpBack") || rig->animator->getBool("GetUpFront"));
  EXPECT_GT(y.world.time().time() - downAt, 7.0);
  // Revived, it stands: hips at standing height and nearly still, for seconds on end.
  for (int i = 0; i < 8; ++i) {
    y.run(0.5);
    const engine::Rigidbody& h = *rig->ragdollBones[0].rb;
    EXPECT_NEAR(h.transform().position().y, 1.0f, 0.15f) << "at " << y.world.time().time();
    EXPECT_LT(h.velocity().magnitude(), 0.3f) << "at " << y.world.time().time();
  }
  // Its height hold is gone with the joint: only the rotation freezes are left on it.
  EXPECT_EQ(main.getComponent<engine::Rigidbody>()->constraints(), engine::FreezeRotation);
}

}  // namespace
