// The saved turning settings reach the controller: through DataLoaded when the controller
// starts before the game data, at once when the data are already published (every later
// scene), and the handler goes with the controller.
#include "engine/assets/Assets.h"
#include "engine/assets/SceneManager.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/World.h"
#include "game/GameComponents.h"
#include "game/GameData.h"
#include "game/NrbfWriter.h"
#include "player/PlayerComponents.h"
#include "player/PlayerController.h"
#include "tests/game/TempDir.h"
#include "tests/support/TempDir.h"

#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <limits>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The rig object comes first: its first update runs before the game data's start-up, so it
// has to wait for DataLoaded.
const char* kHub = R"({"objects": [
  {"name": "Player", "tag": "Player", "components": [{"type": "VRInput"}, {"type": "PlayerController"}]},
  {"name": "GameData", "tag": "GameData", "components": [{"type": "GameData"}]}
]})";

// A later level with its own rig (designer values that the save replaces) and its own copy
// of the game data, which removes itself.
const char* kLevel = R"({"objects": [
  {"name": "Player", "tag": "Player", "components": [{"type": "VRInput"},
     {"type": "PlayerController", "snapTurn": false, "snapStep": 9, "turnSpeed": 9}]},
  {"name": "GameData", "tag": "GameData", "components": [{"type": "GameData"}]}
]})";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "content" / "scenes");
    fs::create_directories(dir_ / "data");
    gametest::writeText(dir_ / "content" / "scenes" / "Hub.json", kHub);
    gametest::writeText(dir_ / "content" / "scenes" / "Level.json", kLevel);
    const fs::path data = dir_ / "data";
    world_.addSystem<Application>([data](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "ZOV_DATA_DIR") return data.string();
      return std::nullopt;
    });
    world_.addSystem<PhysicsWorld>(world_);
    Assets& assets = world_.addSystem<Assets>(world_, dir_ / "content");
    registerPhysicsComponents(assets.registry());
    registerGameComponents(assets.registry());
    registerPlayerComponents(assets.registry());
    scenes_ = &world_.addSystem<SceneManager>(world_, std::vector<std::string>{"scenes/Hub.json", "scenes/Level.json"});
  }

  void writeSave(bool snapTurn, float rotationSpeed) {
    SaveDataContainer c = SaveDataContainer::withDefaults();
    c.playerInformation->snapTurn = snapTurn;
    c.playerInformation->rotationSpeed = rotationSpeed;
    gametest::writeBytes(dir_ / "data" / "container.zov", NrbfWriter::write(c));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_.frame(1.0f / 90.0f);
  }
  PlayerController& controller() { return *world_.scene().findWithTag("Player")->getComponent<PlayerController>(); }
  GameData& gameData() { return *world_.scene().findWithTag("GameData")->getComponent<GameData>(); }

  const testsupport::TempDir tmp_{"locomotion"};  // outlives the world below
  const fs::path dir_ = tmp_.path();
  World world_;
  SceneManager* scenes_ = nullptr;
};

}  // namespace

TEST_F(SettingsTest, ControllerStartingFirstReadsTheSaveThroughDataLoaded) {
  writeSave(false, 0.3f);
  ASSERT_TRUE(scenes_->loadSceneNow(0));
  frames(1);
  PlayerController& pc = controller();
  GameData& gd = gameData();
  EXPECT_FALSE(gd.firstLoad);
  EXPECT_EQ(gd.DataLoaded.runtimeCount(), 1u) << "subscribed: the data were not loaded at its first update";
  EXPECT_FALSE(pc.snapTurn);
  EXPECT_FLOAT_EQ(pc.snapStep, 0.3f);
  EXPECT_FLOAT_EQ(pc.turnSpeed, 0.3f);

  // Republishing (as after every scene load) runs the handler again.
  gd.playerInfo->snapTurn = true;
  gd.playerInfo->rotationSpeed = 0.6f;
  gd.SavePlayerInformation();
  pc.SetRotationSpeed(1);
  gd.SetSavedData();
  EXPECT_TRUE(pc.snapTurn);
  EXPECT_FLOAT_EQ(pc.snapStep, 0.6f);
  EXPECT_FLOAT_EQ(pc.turnSpeed, 0.6f);
}

TEST_F(SettingsTest, ChangedSettingsReachTheNextScenesControllerAndTheOldHandlerGoes) {
  writeSave(true, 0.45f);
  ASSERT_TRUE(scenes_->loadSceneNow(0));
  frames(2);
  GameData& gd = gameData();
  ASSERT_EQ(gd.DataLoaded.runtimeCount(), 1u);
  EXPECT_TRUE(controller().snapTurn);
  EXPECT_FLOAT_EQ(controller().snapStep, 0.45f);

  // The settings menu changes the turning and saves.
  gd.playerInfo->snapTurn = false;
  gd.playerInfo->rotationSpeed = 0.2f;
  gd.SavePlayerInformation();

  scenes_->loadScene(1);
  frames(3);
  EXPECT_EQ(gd.DataLoaded.runtimeCount(), 0u) << "the destroyed controller removed its handler";
  PlayerController& pc = controller();
  EXPECT_FALSE(pc.snapTurn);
  EXPECT_FLOAT_EQ(pc.snapStep, 0.2f) << "the designer's 9 is replaced by the saved setting";
  EXPECT_FLOAT_EQ(pc.turnSpeed, 0.2f);
  gd.SetSavedData();  // a republish has no handler of the destroyed controller left to call
  EXPECT_EQ(&gameData(), &gd);
}

TEST_F(SettingsTest, NonFinitePublishedTurningSettingIsIgnored) {
  // The save reader refuses such a file; a record written at run time can still carry one.
  writeSave(true, 0.3f);
  ASSERT_TRUE(scenes_->loadSceneNow(0));
  frames(1);
  PlayerController& pc = controller();
  GameData& gd = gameData();
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    gd.playerInfo->rotationSpeed = bad;
    gd.playerInfo->snapTurn = false;
    gd.SetSavedData();
    EXPECT_FALSE(pc.snapTurn) << "the rest of the record still applies";
    EXPECT_FLOAT_EQ(pc.snapStep, 0.3f);
    EXPECT_FLOAT_EQ(pc.turnSpeed, 0.3f);
    gd.playerInfo->snapTurn = true;
    gd.SetSavedData();
  }
}

TEST_F(SettingsTest, WithoutGameDataTheDesignerValuesStay) {
  GameObject& g = world_.scene().createObject("Player");
  g.setTag("Player");
  g.addComponent<VRInput>();
  PlayerController& pc = g.addComponent<PlayerController>();
  pc.snapStep = 0.5f;
  frames(2);
  EXPECT_TRUE(pc.snapTurn);
  EXPECT_FLOAT_EQ(pc.snapStep, 0.5f);
  EXPECT_FLOAT_EQ(pc.turnSpeed, 45);
}

TEST(PlayerControllerOps, SetRotationAndSetRotationSpeed) {
  World w;
  PlayerController& pc = w.scene().createObject("Player").addComponent<PlayerController>();
  EXPECT_TRUE(pc.snapTurn);
  EXPECT_FLOAT_EQ(pc.snapStep, 22.5f);
  EXPECT_FLOAT_EQ(pc.turnSpeed, 45);
  pc.SetRotation(false);
  EXPECT_FALSE(pc.snapTurn);
  pc.SetRotationSpeed(0.7f);
  EXPECT_FLOAT_EQ(pc.snapStep, 0.7f);
  EXPECT_FLOAT_EQ(pc.turnSpeed, 0.7f);
}
