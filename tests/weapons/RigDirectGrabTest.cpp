// The player rig's own hands take what the host grab component carries (the crossbow, its
// arrows, the spring gun): through the whole game set-up, the right controller comes down onto a
// crossbow lying on a stand, grips, lifts it and lets go.
#include "app/GameSetup.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "interaction/XRGrabInteractable.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path contentDir() {
  const char* env = std::getenv("ZOV_CONTENT_DIR");
  return env && *env ? fs::path(env) : fs::path("content");
}

TEST(RigDirectGrab, TheRightHandTakesTheCrossBowFromAStandAndLetsGo) {
  const fs::path here = fs::path(__FILE__).parent_path() / "scenes";
  auto dev = std::make_unique<engine::ScriptedXRDevice>();
  std::string error;
  ASSERT_TRUE(dev->timeline().loadFile(here / "take-crossbow.json", error)) << error;
  const testsupport::TempDir data("rig_direct_grab");
  engine::World world;
  zovapp::GameSetupOptions options;
  options.contentDir = contentDir();
  options.dataDir = data.path();
  options.device = std::move(dev);
  ASSERT_TRUE(zovapp::setUpGameWorld(world, std::move(options)));
  ASSERT_TRUE(zovapp::loadSceneArgument(world, (here / "CrossBowStand.json").string(), error)) << error;
  engine::GameObject* bow = world.scene().find("CrossBow");
  ASSERT_NE(bow, nullptr);
  auto* grab = bow->getComponent<XRGrabInteractable>();
  ASSERT_NE(grab, nullptr);
  const float rest = bow->transform().position().y;

  auto run = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 90 + 0.5); ++i) world.frame(1.0f / 90.0f);
  };
  run(1.5);
  EXPECT_FALSE(grab->isSelected) << "touching is not taking";
  run(1.6);  // gripped at 1.7 s, lifted by 2.6 s
  EXPECT_TRUE(grab->isSelected);
  EXPECT_GT(bow->transform().position().y, rest + 0.3f) << "it comes up with the hand";
  run(1.0);  // let go at 3.6 s
  EXPECT_FALSE(grab->isSelected);
}

}  // namespace
