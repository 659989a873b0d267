// The avatar chosen by the player's height: the index for every height the settings menu can
// reach by float steps of 0.05 m (up and down), heights from an edited save, and the saved
// height reaching the rig through the game data (and the rig's handler going with it).
#include "tests/player/body/BodyFixture.h"

#include "content/HumanoidComponents.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/assets/Assets.h"
#include "engine/assets/SceneManager.h"
#include "engine/runtime/Application.h"
#include "game/GameComponents.h"
#include "game/GameData.h"
#include "game/NrbfWriter.h"
#include "player/PlayerComponents.h"
#include "player/VRRig.h"
#include "tests/game/TempDir.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace bodytest;

namespace {

const char* const kAvatars[8] = {"Humanoid155", "Humanoid160", "Humanoid165", "Humanoid170",
                                 "Humanoid175", "Humanoid180", "Humanoid185", "Humanoid190"};

// The settings menu's height step, in float as it runs: h = height +- 0.05, clamped.
float menuStep(float h, bool up) { return std::clamp(up ? h + 0.05f : h - 0.05f, 1.55f, 1.9f); }

// The avatar a height is meant to pick: the nearest 5 cm value counted in exact arithmetic.
int intendedIndex(float h) { return static_cast<int>(std::lround((static_cast<double>(h) - 1.55) / 0.05)); }

}  // namespace

TEST(AvatarHeight, IndexForListedHeightsInBetweenAndOutside) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float height;
    int index;
  } cases[] = {
      {1.55f, 0}, {1.8f, 5}, {1.9f, 7},
      {std::nextafter(1.75f, 0.0f), 4},  // a hair below 1.75, as float steps give: still 1.75
      {1.77f, 4}, {1.849f, 5},           // in between: the step at or below
      {1.5f, 0}, {0.2f, 0}, {2.3f, 7}, {1e30f, 7}, {-1e30f, 0},  // an edited save: clamped
      {nan, -1}, {std::numeric_limits<float>::infinity(), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(VRRig::avatarIndexFor(c.height, 8), c.index) << c.height;
  EXPECT_EQ(VRRig::avatarIndexFor(1.8f, 3), 2) << "clamped to a shorter list";
  EXPECT_EQ(VRRig::avatarIndexFor(1.8f, 0), -1);
}

TEST(AvatarHeight, EveryHeightTheMenuReachesPicksItsAvatarGoingDownAndUp) {
  // Down from the default to the bottom, up to the top, down again: every value the menu can
  // hold, reached along different float paths.
  float h = 1.8f;
  bool plainTruncationWrong = false;
  for (const bool up : {false, true, false}) {
    for (int i = 0; i < 8; ++i) {
      h = menuStep(h, up);
      SCOPED_TRACE(testing::Message() << "height " << h << (up ? " (up)" : " (down)"));
      EXPECT_EQ(VRRig::avatarIndexFor(h, 8), intendedIndex(h));
      plainTruncationWrong |= static_cast<int>((h - 1.55f) / 0.05f) != intendedIndex(h);
    }
  }
  EXPECT_TRUE(plainTruncationWrong) << "the walk reaches a height where plain truncation picks the avatar below";
}

TEST(AvatarHeight, SetAvatarHeightAppliesHeightOffsetAndAvatar) {
  AvatarWorld w;
  VRRig& rig = w.avatar->addComponent<VRRig>();
  rig.avatars.assign(std::begin(kAvatars), std::end(kAvatars));
  w.frame();
  const struct {
    float height;
    int index;
  } cases[] = {{1.65f, 2}, {std::nextafter(1.75f, 0.0f), 4}, {1.9f, 7}, {2.5f, 7}, {1.2f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    rig.SetAvatarHeight(c.height);
    EXPECT_EQ(rig.avatarIndex, c.index);
    EXPECT_FLOAT_EQ(rig.height, c.height);
    EXPECT_FLOAT_EQ(rig.bodyOffset, c.height - 0.15f);
    ASSERT_TRUE(w.animator->avatar());
    EXPECT_EQ(w.animator->avatar()->name, kAvatars[c.index]);
  }
  rig.SetAvatarHeight(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(rig.height, 1.2f) << "a non-finite height changes nothing";
  EXPECT_EQ(w.animator->avatar()->name, kAvatars[0]);
}

namespace {

namespace fs = std::filesystem;

// The avatar comes first in the scene: its first update runs before the game data's start-up,
// so it waits for DataLoaded; the second scene's avatar finds the data already published.
std::string sceneWithAvatar() {
  std::string avatars;
  for (const char* a : kAvatars) avatars += std::string(avatars.empty() ? "" : ", ") + "\"" + a + "\"";
  return R"({"objects": [
  {"name": "PlayerModel", "tag": "PlayerModel", "components": [{"type": "HumanoidModel"},
     {"type": "VRRig", "avatars": [)" + avatars + R"(]}]},
  {"name": "GameData", "tag": "GameData", "components": [{"type": "GameData"}]}
]})";
}

class AvatarSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "content" / "scenes");
    fs::create_directories(dir_ / "data");
    gametest::writeText(dir_ / "content" / "scenes" / "A.json", sceneWithAvatar());
    gametest::writeText(dir_ / "content" / "scenes" / "B.json", sceneWithAvatar());
    const fs::path data = dir_ / "data";
    world_.addSystem<engine::Application>([data](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "ZOV_DATA_DIR") return data.string();
      return std::nullopt;
    });
    world_.addSystem<engine::PhysicsWorld>(world_);
    registerHumanoidAssets(engine::AnimationSystem::of(world_).assets());
    engine::Assets& assets = world_.addSystem<engine::Assets>(world_, dir_ / "content");
    engine::registerAnimationComponents(assets.registry());
    registerGameComponents(assets.registry());
    registerPlayerComponents(assets.registry());
    registerHumanoidComponents(assets.registry());
    scenes_ = &world_.addSystem<engine::SceneManager>(world_, std::vector<std::string>{"scenes/A.json", "scenes/B.json"});
  }

  void writeSave(float height) {
    SaveDataContainer c = SaveDataContainer::withDefaults();
    c.playerInformation->playerHeight = height;
    gametest::writeBytes(dir_ / "data" / "container.zov", NrbfWriter::write(c));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world_.frame(kStep);
  }
  VRRig& rig() { return *world_.scene().findWithTag("PlayerModel")->getComponent<VRRig>(); }
  GameData& gameData() { return *world_.scene().findWithTag("GameData")->getComponent<GameData>(); }
  std::string avatarName() {
    const engine::Animator* a = world_.scene().findWithTag("PlayerModel")->getComponent<engine::Animator>();
    return a && a->avatar() ? a->avatar()->name : "";
  }

  const testsupport::TempDir tmp_{"avatar"};  // outlives the world below
  const fs::path dir_ = tmp_.path();
  engine::World world_;
  engine::SceneManager* scenes_ = nullptr;
};

}  // namespace

TEST_F(AvatarSettings, TheSavedHeightPicksTheAvatarAndEveryPublicationReappliesIt) {
  writeSave(1.65f);
  ASSERT_TRUE(scenes_->loadSceneNow(0));
  frames(1);
  GameData& gd = gameData();
  EXPECT_EQ(gd.DataLoaded.runtimeCount(), 1u);
  EXPECT_FLOAT_EQ(rig().height, 1.65f);
  EXPECT_EQ(rig().avatarIndex, 2);
  EXPECT_EQ(avatarName(), "Humanoid165");
  EXPECT_EQ(gd.body.get(), &rig()) << "the game data found the body rig by its type name";

  // A record edited outside the menu (or a save file edited by hand) out of range: clamped.
  for (const float edited : {2.4f, 1.1f}) {
    gd.playerInfo->playerHeight = edited;
    gd.SetSavedData();
    EXPECT_EQ(rig().avatarIndex, edited > 1.9f ? 7 : 0) << edited;
    EXPECT_EQ(avatarName(), edited > 1.9f ? "Humanoid190" : "Humanoid155");
  }
}

TEST_F(AvatarSettings, TheNextScenesRigReadsAtOnceAndTheOldHandlerGoes) {
  writeSave(1.85f);
  ASSERT_TRUE(scenes_->loadSceneNow(0));
  frames(2);
  GameData& gd = gameData();
  ASSERT_EQ(gd.DataLoaded.runtimeCount(), 1u);
  scenes_->loadScene(1);
  frames(3);
  // The old rig's handler went with it; the new rig read the published data at its first
  // update (DataLoaded of the scene load may also have reached it: one handler either way).
  EXPECT_EQ(gd.DataLoaded.runtimeCount(), 1u);
  EXPECT_EQ(rig().avatarIndex, 6);
  EXPECT_EQ(avatarName(), "Humanoid185");
  gd.playerInfo->playerHeight = 1.6f;
  gd.SetSavedData();  // would call into the destroyed rig if its handler had stayed
  EXPECT_EQ(rig().avatarIndex, 1);

  // Destroying the avatar alone withdraws its handler.
  world_.scene().destroy(world_.scene().findWithTag("PlayerModel"));
  frames(1);
  EXPECT_EQ(gd.DataLoaded.runtimeCount(), 0u);
  gd.SetSavedData();
}
