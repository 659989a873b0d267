// GameData start-up, per-frame work and scene changes, driven through real scene files, the
// scene manager and a save folder of the test's own.
#include "engine/assets/Assets.h"
#include "engine/assets/SceneManager.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/World.h"
#include "game/GameComponents.h"
#include "game/GameData.h"
#include "game/NrbfWriter.h"
#include "game/SaveSystem.h"
#include "tests/game/TempDir.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Stand-in for the avatar's body rig, which lives in a library above this one.
class VRRig final : public Component {
  // Registered in SetUp so a scene file can create it by type name. The first-run test checks that
  // GameData's body ends up pointing at this component on PlayerModel.
  ZOV_COMPONENT(VRRig)
};

// A settings reader written the way the other systems read them: at once when the data is
// already loaded, otherwise on DataLoaded. Also a target for designer-wired bindings.
class SettingsReader final : public Component {
  // The two counters are kept apart so a test can tell a call through the scene file's DataLoaded
  // list (bindingCalls) from one through the handler subscribed in code (handlerCalls).
  ZOV_COMPONENT(SettingsReader)
 public:
  int bindingCalls = 0;
  int handlerCalls = 0;
  float height = 0;
  // Set only when the data was already published at this component's first update; stays false for
  // a reader that had to subscribe.
  bool readAtOnce = false;
  void Loaded() { ++bindingCalls; }
  // Exposes Loaded under the string that the scene JSON names in its "method" entries; the two
  // must match for the wiring to be found.
  void visit(FieldVisitor& v) override { v.method("Loaded", this, &SettingsReader::Loaded); }
  // Picks one of two paths by firstLoad: while it is true the records may not be published yet, so
  // playerInfo is only dereferenced later, inside the handler. Without a tagged GameData object
  // the reader does nothing.
  void onFirstUpdate() override {
    GameObject* g = scene().findWithTag("GameData");
    gd_ = g ? g->getComponent<GameData>() : nullptr;
    if (!gd_) return;
    if (!gd_->firstLoad) {
      readAtOnce = true;
      height = gd_->playerInfo->playerHeight;
    } else {
      // The lambda captures a raw this, so the subscription must not outlive the component; the
      // token is kept for onDestroy to remove it.
      token_ = gd_->DataLoaded.add([this] { ++handlerCalls, height = gd_->playerInfo->playerHeight; }, this);
    }
  }
  void onDestroy() override {
    // Token 0 stands for "never subscribed", which is the case for a reader that read at once or
    // found no game data.
    if (gd_ && token_) gd_->DataLoaded.remove(token_);
  }

 private:
  Ref<GameData> gd_;  // the game data may go first when the world shuts down
  EventList::Token token_ = 0;
};

// Builds an environment lookup that answers only ZOV_DATA_DIR and reports every other variable as
// unset, so the machine's real environment cannot leak into a test. The path is captured by value
// because the lookup is used after this call returns.
Application::Environment dataDir(const fs::path& p) {
  return [p](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "ZOV_DATA_DIR") return p.string();
    return std::nullopt;
  };
}

// Gives each test a fresh folder and a world with the application, assets and scene manager
// attached. Tests that loop over cases or need another data folder build their own World instead,
// but still work inside dir_.
class GameDataTest : public ::testing::Test {
 protected:
  // Creates the content folder but not the data folder, so a test starts as a first run unless it
  // calls writeSave. Component types have to be registered before a scene that names them is
  // loaded.
  void SetUp() override {
    fs::create_directories(dir_ / "content" / "scenes");
    app_ = &world_.addSystem<Application>(dataDir(dir_ / "data"));
    assets_ = &world_.addSystem<Assets>(world_, dir_ / "content");
    registerGameComponents(assets_->registry());
    assets_->registry().add<VRRig>();
    assets_->registry().add<SettingsReader>();
    // The list position is the index the tests pass to the scene manager: 0 is Hub, 1 is Level.
    scenes_ = &world_.addSystem<SceneManager>(world_, std::vector<std::string>{"scenes/Hub.json", "scenes/Level.json"});
  }

  fs::path saveFile() const { return dir_ / "data" / "container.zov"; }
  void writeScene(const std::string& name, const std::string& json) { gametest::writeText(dir_ / "content" / "scenes" / name, json); }
  // Has to run before the frame that starts GameData, since the file is read at start-up. Creates
  // the data folder itself because SetUp leaves it out.
  void writeSave(const SaveDataContainer& c) {
    fs::create_directories(dir_ / "data");
    gametest::writeBytes(saveFile(), NrbfWriter::write(c));
  }
  // Reads the file from disk again, so checks see what was really written and not the records in
  // memory. Uses EXPECT because ASSERT needs a function returning void.
  SaveDataContainer fileContents() const {
    SaveDataContainer c;
    std::string error;
    EXPECT_EQ(SaveSystem::readFile(saveFile(), c, error), SaveSystem::ReadStatus::Ok) << error;
    return c;
  }
  void frames(int n, float dt = 1.0f / 90.0f) {
    for (int i = 0; i < n; ++i) world_.frame(dt);
  }
  // A GameData added in code (designer defaults), started by one frame.
  GameData& startGameData(float dt = 1.0f / 90.0f) {
    GameObject& g = world_.scene().createObject("GameData");
    // The tag has to be set before the frame runs: readers and gameDataObjects find the object by
    // tag, not by name.
    g.setTag("GameData");
    GameData& gd = g.addComponent<GameData>();
    world_.frame(dt);
    return gd;
  }
  // Counts tagged objects, so a duplicate is included until its destruction takes effect at the
  // end of a frame.
  size_t gameDataObjects() {
    std::vector<GameObject*> all;
    world_.scene().findAllWithTag("GameData", all);
    return all.size();
  }

  const testsupport::TempDir tmp_{"game_gamedata"};  // outlives the world below
  // Initialised from tmp_, so it must stay declared after it.
  const fs::path dir_ = tmp_.path();
  // Owns the systems that the raw pointers below refer to; they are valid only as long as this
  // member.
  World world_;
  Application* app_ = nullptr;
  Assets* assets_ = nullptr;
  SceneManager* scenes_ = nullptr;
};

// The height 1.7 and level 1 differ from the built-in defaults (1.8 and 0), so a test can tell
// designer values from defaults. The inventory sets only secondaryID, which leaves its other
// fields to show their own defaults.
const char* kHub = R"({"objects": [
  {"name": "GameData", "tag": "GameData", "components": [{"type": "GameData",
     "dataContainer": {"playerInformation": {"playerHeight": 1.7, "snapTurn": false, "inventory": [{"secondaryID": 3}]},
                       "progress": {"level": 1}},
     "DataLoaded": [{"target": "Reader", "component": "SettingsReader", "method": "Loaded"}]}]},
  {"name": "Reader", "components": [{"type": "SettingsReader"}]},
  {"name": "PlayerModel", "tag": "PlayerModel", "components": [{"type": "VRRig"}]}
]})";

// A later scene with its own copy of the game-data object, as every level has.
const char* kLevel = R"({"objects": [
  {"name": "GameData", "tag": "GameData", "components": [{"type": "GameData",
     "dataContainer": {"playerInformation": {"playerHeight": 2.1}},
     "DataLoaded": [{"target": "LevelReader", "component": "SettingsReader", "method": "Loaded"}]}]},
  {"name": "LevelReader", "components": [{"type": "SettingsReader"}]},
  {"name": "Rig", "tag": "Player", "position": [3, 0, 2]},
  {"name": "Platform", "tag": "TeleportPlatform", "position": [1, 0, 1]}
]})";

}  // namespace

// With no file present, start-up saves the designer container and then loads that file, so the
// published values have been through a full write and read.
TEST_F(GameDataTest, FirstRunCreatesTheFileFromTheDesignerContainerAndReadsItBack) {
  writeScene("Hub.json", kHub);
  ASSERT_TRUE(scenes_->loadSceneNow(0));
  frames(1);
  GameData* gd = world_.scene().findWithTag("GameData")->getComponent<GameData>();
  SettingsReader* reader = world_.scene().find("Reader")->getComponent<SettingsReader>();

  EXPECT_EQ(world_.log().count("File not found."), 1u) << "logged once, by the first read";
  EXPECT_EQ(world_.log().count("Data saved!"), 1u);
  EXPECT_TRUE(world_.log().contains("Game Loaded"));
  EXPECT_EQ(world_.log().errorCount(), 1u);
  EXPECT_EQ(reader->bindingCalls, 1) << "DataLoaded is invoked once with the loaded records";

  const SaveDataContainer onDisk = fileContents();
  EXPECT_FLOAT_EQ(onDisk.playerInformation->playerHeight, 1.7f);
  EXPECT_FALSE(onDisk.playerInformation->snapTurn);
  ASSERT_NE(onDisk.playerInformation->inventory, nullptr);
  EXPECT_EQ(onDisk.playerInformation->inventory->secondaryID, 3);
  // Not given in the scene file, so this is the field's default surviving the round trip.
  EXPECT_EQ(onDisk.playerInformation->inventory->primary1ID, -1);
  EXPECT_EQ(onDisk.progress->level, 1);

  // The published records are the container's, read back from the file.
  EXPECT_EQ(gd->playerInfo.get(), gd->dataContainer.playerInformation.get());
  // Same object, not an equal copy: an edit through gameProgress or playerInfo is an edit of the
  // container, which is what a later save writes.
  EXPECT_EQ(gd->gameProgress.get(), gd->dataContainer.progress.get());
  EXPECT_TRUE(sameValues(gd->dataContainer, onDisk));
  EXPECT_FALSE(gd->firstLoad);
  // Set during start-up; without it the object would be destroyed with its scene on the next load.
  EXPECT_TRUE(gd->gameObject().keepOnSceneLoad());
  EXPECT_EQ(gd->body.get(), world_.scene().find("PlayerModel")->getComponent<VRRig>());
}

TEST_F(GameDataTest, ExistingFileWinsOverTheDesignerContainerAndIsNotRewritten) {
  SaveDataContainer saved = SaveDataContainer::withDefaults();
  // Both values differ from the scene's 1.7 and 1, so the checks below show which source won.
  saved.playerInformation->playerHeight = 1.55f;
  saved.progress->level = 2;
  writeSave(saved);
  // Compared byte for byte at the end, because a rewrite with equal values could go unnoticed in a
  // comparison of the records.
  const auto before = gametest::readBytes(saveFile());
  writeScene("Hub.json", kHub);
  ASSERT_TRUE(scenes_->loadSceneNow(0));
  frames(3);
  GameData* gd = world_.scene().findWithTag("GameData")->getComponent<GameData>();
  EXPECT_FLOAT_EQ(gd->playerInfo->playerHeight, 1.55f);
  EXPECT_EQ(gd->gameProgress->level, 2);
  EXPECT_EQ(gd->playerInfo->inventory, nullptr) << "a null inventory stays null";
  EXPECT_EQ(world_.log().errorCount(), 0u);
  EXPECT_EQ(world_.log().count("Data saved!"), 0u);
  EXPECT_EQ(gametest::readBytes(saveFile()), before);
}

// Components get their first update in creation order, so a single frame covers both paths: Early
// finds the GameData object but its data is not loaded yet, while Late runs after it has been
// published.
TEST_F(GameDataTest, ReadersGetTheSettingsWhicheverStartsFirst) {
  SaveDataContainer saved = SaveDataContainer::withDefaults();
  saved.playerInformation->playerHeight = 1.6f;
  writeSave(saved);
  // The reader is older than the game data here, so it starts first and subscribes.
  GameObject& early = world_.scene().createObject("Early");
  SettingsReader& first = early.addComponent<SettingsReader>();
  GameObject& g = world_.scene().createObject("GameData");
  g.setTag("GameData");
  g.addComponent<GameData>();
  GameObject& late = world_.scene().createObject("Late");
  SettingsReader& second = late.addComponent<SettingsReader>();
  frames(1);
  EXPECT_FALSE(first.readAtOnce);
  EXPECT_EQ(first.handlerCalls, 1);
  EXPECT_FLOAT_EQ(first.height, 1.6f);
  EXPECT_TRUE(second.readAtOnce);
  EXPECT_FLOAT_EQ(second.height, 1.6f);
}

TEST_F(GameDataTest, ForcedSaveWritesTheDesignerContainerAtStartAndOnTheFirstFrame) {
  SaveDataContainer saved = SaveDataContainer::withDefaults();
  saved.progress->level = 3;
  writeSave(saved);
  GameObject& g = world_.scene().createObject("GameData");
  g.setTag("GameData");
  GameData& gd = g.addComponent<GameData>();
  // Has to be set before the first frame, as start-up already looks at it. The file says level 3
  // and the designer container 1, so the level shows which one was kept.
  gd.forcedSave = true;
  gd.dataContainer.progress->level = 1;
  frames(1);
  EXPECT_EQ(world_.log().count("Data saved!"), 2u) << "once at start-up, once more on the first frame";
  EXPECT_FALSE(gd.forcedSave);
  EXPECT_EQ(fileContents().progress->level, 1) << "the designer container replaced the file";
  EXPECT_EQ(gd.gameProgress->level, 1);
  // The flag was cleared on the first frame, so more frames must not add a third save.
  frames(5);
  EXPECT_EQ(world_.log().count("Data saved!"), 2u);
}

TEST_F(GameDataTest, LevelBeyondTheLastIsClampedAtStartButNotSaved) {
  struct Case {
    int level, count, expected;
    bool logged;
  };
  // A level at or above the count becomes count - 1: 7 of 5 gives 4, and 0 of 0 gives -1. Level 4
  // of 5 fits, and -3 passes through because there is no lower bound. In the last case INT_MIN - 1
  // would overflow, so the result stays at INT_MIN.
  const Case cases[] = {{7, 5, 4, true}, {5, 5, 4, true}, {4, 5, 4, false}, {-3, 5, -3, false}, {0, 0, -1, true},
                        {INT_MAX, INT_MIN, INT_MIN, true}};
  for (const Case& c : cases) {
    // The clamp happens at start-up, so each case needs a new world; writeSave replaces the
    // previous case's file.
    World w;
    w.addSystem<Application>(dataDir(dir_ / "data"));
    SaveDataContainer saved = SaveDataContainer::withDefaults();
    saved.progress->level = c.level;
    saved.progress->levelCount = c.count;
    writeSave(saved);
    GameObject& g = w.scene().createObject("GameData");
    g.setTag("GameData");
    GameData& gd = g.addComponent<GameData>();
    w.frame(1.0f / 90.0f);
    EXPECT_EQ(gd.gameProgress->level, c.expected) << c.level << "/" << c.count;
    EXPECT_EQ(w.log().contains("Level Index out of bounds!"), c.logged) << c.level << "/" << c.count;
    EXPECT_EQ(fileContents().progress->level, c.level) << "the clamp is not saved";
  }
}

TEST_F(GameDataTest, FrameRateMatchingPicksTheDisplayRateOnce) {
  struct Case {
    float hz;
    int gameFPS;         // mean at the decision: 1 / (1/hz) in 32-bit floats, truncated
    float step;          // expected physics step afterwards (0.02 = unchanged)
    FPSSetting setting;  // expected fpsSetting (FPS72 = unchanged)
  };
  // The steps are about 1/72, 1/90 and 1/120 s. Truncation puts 120 Hz at 119 and 60 Hz at 59, so
  // the ranges have to accept values just under the nominal rate. 61 already selects the 1/72 step
  // while 59 leaves 0.02, and 80 and 100 fall in gaps that change nothing.
  const Case cases[] = {{72, 72, 0.0138888f, FPSSetting::FPS72}, {90, 90, 0.011111f, FPSSetting::FPS90},
                        {120, 119, 0.008333f, FPSSetting::FPS120}, {80, 80, 0.02f, FPSSetting::FPS72},
                        {100, 100, 0.02f, FPSSetting::FPS72},      {55, 55, 0.02f, FPSSetting::FPS72},
                        {60, 59, 0.02f, FPSSetting::FPS72},        {61, 61, 0.0138888f, FPSSetting::FPS72},
                        {199, 199, 0.008333f, FPSSetting::FPS120}};
  for (const Case& c : cases) {
    World w;
    w.addSystem<Application>(dataDir(dir_ / "data"));
    GameObject& g = w.scene().createObject("GameData");
    g.setTag("GameData");
    GameData& gd = g.addComponent<GameData>();
    // Starting at FPS72 means the setting alone cannot show whether 72 or 61 Hz was matched; for
    // those cases the physics step tells.
    gd.fpsSetting = FPSSetting::FPS72;
    const float dt = 1.0f / c.hz;
    while (w.time().realtimeSinceStartup() < 4.9) w.frame(dt);
    // The loop above stops at most one frame past 4.9 s, which is still under 5 s at the lowest
    // rate here (55 Hz: about 4.92).
    EXPECT_FALSE(gd.fpsSet) << c.hz << " Hz: not before 5 s of real time";
    EXPECT_EQ(gd.gameFPS, c.gameFPS) << c.hz << " Hz";
    while (w.time().realtimeSinceStartup() <= 5.0) w.frame(dt);
    // One extra frame once the clock is past 5 s, so at least one update is sure to see the later
    // time.
    w.frame(dt);
    EXPECT_TRUE(gd.fpsSet) << c.hz << " Hz";
    EXPECT_FLOAT_EQ(w.time().fixedDeltaTime(), c.step) << c.hz << " Hz";
    EXPECT_EQ(gd.fpsSetting, c.setting) << c.hz << " Hz";
    // Never matched again, whatever the rate does later.
    for (int i = 0; i < 200; ++i) w.frame(1.0f / 90.0f);
    EXPECT_FLOAT_EQ(w.time().fixedDeltaTime(), c.step) << c.hz << " Hz";
    // Many more frames than this have run, so the list must drop old samples and not grow with
    // play time.
    EXPECT_EQ(static_cast<int>(gd.fpsSamples().size()), GameData::kMaxFpsSamples);
  }
}

TEST_F(GameDataTest, LowFrameRateDefersTheDecisionUntilTheMeanRises) {
  // The start-up frame uses 1/45 s too, so no faster sample gets into the mean.
  GameData& gd = startGameData(1.0f / 45.0f);
  while (world_.time().realtimeSinceStartup() < 7.0) world_.frame(1.0f / 45.0f);
  EXPECT_EQ(gd.gameFPS, 45);
  EXPECT_FALSE(gd.fpsSet) << "45 frames per second: tried again every frame";
  // The ten-sample mean climbs from 45 to 90; the first frame at 51 or more decides.
  int frames = 0;
  // The limit of 20 is twice the ten-sample window: if no decision comes the test fails instead of
  // looping forever.
  while (!gd.fpsSet && frames < 20) {
    world_.frame(1.0f / 90.0f);
    ++frames;
  }
  EXPECT_TRUE(gd.fpsSet);
  // One sample at 90 is not enough: (9*45 + 90)/10 = 49.5, truncated to 49, is still below 51.
  EXPECT_EQ(frames, 2) << "mean after 2 samples at 90: (8*45 + 2*90)/10 = 54";
  EXPECT_EQ(gd.gameFPS, 54);
  EXPECT_FLOAT_EQ(world_.time().fixedDeltaTime(), 0.02f) << "54 lies in 51..60: step unchanged";
}

// A quarter time scale would make 90 Hz look like 360 if the samples came from scaled time; the
// expected 90 shows they come from real frame time, as does the 5 s wait.
TEST_F(GameDataTest, FrameRateCountsRealFramesUnderSlowMotion) {
  GameData& gd = startGameData();
  world_.time().setTimeScale(0.25f);
  while (world_.time().realtimeSinceStartup() < 5.5) world_.frame(1.0f / 90.0f);
  EXPECT_EQ(gd.gameFPS, 90);
  EXPECT_EQ(gd.fpsSetting, FPSSetting::FPS90);
}

TEST_F(GameDataTest, ZeroFrameTimeGivesAZeroSample) {
  GameData& gd = startGameData();
  world_.frame(0.0f);
  // A zero frame time must not be divided by; the result would be infinity and spoil the mean for
  // as long as it stayed in the window.
  EXPECT_EQ(gd.fpsSamples().back(), 0.0f);
  // 1 / 1e-38 is about 1e38, which fits a float, but its share of the mean is far beyond INT_MAX.
  // Converting that to int is undefined, so the value is capped first.
  world_.frame(1e-38f);  // a huge sample must not overflow the truncation
  EXPECT_EQ(gd.gameFPS, INT_MAX);
}

// Follows a scene change in which the new scene brings its own GameData. The load comes at the end
// of one frame and the duplicate's first update in the next, so the frames are stepped one at a
// time.
TEST_F(GameDataTest, LaterDuplicateRemovesItselfAndTheFirstRepublishesAfterTheLoad) {
  writeScene("Hub.json", kHub);
  writeScene("Level.json", kLevel);
  ASSERT_TRUE(scenes_->loadSceneNow(0));
  frames(2);
  GameData* first = world_.scene().findWithTag("GameData")->getComponent<GameData>();
  int handlerRuns = 0;
  first->DataLoaded.add([&] { ++handlerRuns; });
  // Three heights tell the sources apart: 1.7 is in the file, 1.9 only in the first copy's memory,
  // and 2.1 only in the duplicate's container.
  first->playerInfo->playerHeight = 1.9f;  // an unsaved edit stays in the published record
  // The counts below, such as "Game Loaded" being 0, cover only what happens from the scene change
  // on.
  world_.log().clear();

  scenes_->loadScene(1);
  frames(1);  // the load happens at the end of this frame
  EXPECT_EQ(world_.log().count("Scene Changed"), 1u);
  EXPECT_EQ(handlerRuns, 1) << "DataLoaded after the scene load";
  EXPECT_EQ(gameDataObjects(), 2u) << "the duplicate has not started yet";
  frames(1);  // the duplicate's first update: it destroys its object at the end of the frame
  EXPECT_EQ(gameDataObjects(), 1u);
  EXPECT_EQ(world_.scene().findWithTag("GameData")->getComponent<GameData>(), first);
  SettingsReader* levelReader = world_.scene().find("LevelReader")->getComponent<SettingsReader>();
  EXPECT_EQ(levelReader->bindingCalls, 1) << "the duplicate still invokes its own designer-wired list";
  // The tag lookup gave LevelReader the first copy even though two tagged objects existed at that
  // moment, so it did not need to subscribe.
  EXPECT_TRUE(levelReader->readAtOnce) << "the first copy's data was already loaded";
  EXPECT_FLOAT_EQ(levelReader->height, 1.9f) << "readers see the first copy's records";
  EXPECT_EQ(world_.log().count("Game Loaded"), 0u);
  EXPECT_EQ(scenes_->sceneLoaded().runtimeCount(), 1u) << "the duplicate's registration went with it";
  // Still the first run's value: changing scene writes neither the unsaved 1.9 nor the duplicate's
  // 2.1.
  EXPECT_EQ(fileContents().playerInformation->playerHeight, 1.7f) << "the duplicate's container was never saved";

  // The rig and the platform were found in the new scene; their offset follows every frame.
  ASSERT_TRUE(first->rig);
  ASSERT_TRUE(first->plattform);
  // Rig position minus platform position: (3, 0, 2) - (1, 0, 1) = (2, 0, 1).
  EXPECT_FLOAT_EQ(first->relativePosition.x, 2.0f);
  EXPECT_FLOAT_EQ(first->relativePosition.z, 1.0f);
  Transform* oldRig = first->rig.get();

  // Reloading destroys them with their scene; the next scene's are found instead.
  scenes_->loadScene(1);
  // The first frame ends with the load, the second lets the new duplicate remove itself, and the
  // third runs with only the surviving copy.
  frames(3);
  EXPECT_EQ(world_.log().count("Scene Changed"), 2u);
  EXPECT_EQ(handlerRuns, 2);
  EXPECT_EQ(gameDataObjects(), 1u);
  ASSERT_TRUE(first->rig);
  EXPECT_EQ(first->rig.get(), &world_.scene().findWithTag("Player")->transform());
  (void)oldRig;
}

// Both copies get their first update in the same frame, so the outcome depends on creation order
// alone: A survives, and B is gone by the end of that frame.
TEST_F(GameDataTest, TwoCopiesStartingTogetherKeepTheOlder) {
  GameObject& a = world_.scene().createObject("A");
  a.setTag("GameData");
  GameData& ga = a.addComponent<GameData>();
  GameObject& b = world_.scene().createObject("B");
  b.setTag("GameData");
  b.addComponent<GameData>();
  frames(1);
  EXPECT_EQ(gameDataObjects(), 1u);
  EXPECT_EQ(world_.scene().findWithTag("GameData"), &a);
  EXPECT_TRUE(ga.gameObject().keepOnSceneLoad());
}

TEST_F(GameDataTest, UnreadableFileIsKeptAsideAndReplacedByTheDesignerContainer) {
  fs::create_directories(dir_ / "data");
  gametest::writeText(saveFile(), "garbage!");
  GameData& gd = startGameData();
  // The 8 bytes are the length of "garbage!": the unreadable content is moved aside whole, not cut
  // short or lost.
  EXPECT_EQ(gametest::readBytes(dir_ / "data" / "container.zov.bad").size(), 8u);
  EXPECT_TRUE(sameValues(fileContents(), SaveDataContainer::withDefaults()));
  EXPECT_TRUE(sameValues(gd.dataContainer, SaveDataContainer::withDefaults()));
  EXPECT_EQ(world_.log().count("Data saved!"), 1u);
}

// A file can be readable and still hold null records. Start-up has to fill each one in, since
// readers dereference playerInfo and gameProgress without a check.
TEST_F(GameDataTest, NullRecordsInTheFileGetTheirDefaults) {
  SaveDataContainer saved;  // both records null
  writeSave(saved);
  GameData& gd = startGameData();
  ASSERT_NE(gd.playerInfo, nullptr);
  ASSERT_NE(gd.gameProgress, nullptr);
  EXPECT_FLOAT_EQ(gd.playerInfo->playerHeight, 1.8f);
  EXPECT_EQ(gd.gameProgress->levelCount, 5);
  EXPECT_EQ(gd.playerInfo->inventory, nullptr);
  EXPECT_TRUE(world_.log().contains("Save file has no player information: using the defaults"));
  EXPECT_TRUE(world_.log().contains("Save file has no game progress: using the defaults"));
}

TEST_F(GameDataTest, LoadContainerKeepsTheContainerWhenTheFileIsMissing) {
  GameData& gd = startGameData();
  // startGameData has just created the file, so it must be removed to get the missing-file case.
  fs::remove(saveFile());
  // Copying the container shares its records, so equal pointers below mean the very same records
  // are still in place.
  SaveDataContainer before = gd.dataContainer;
  gd.LoadContainer();
  EXPECT_EQ(gd.dataContainer.playerInformation.get(), before.playerInformation.get());
  EXPECT_EQ(gd.dataContainer.progress.get(), before.progress.get());

  SaveDataContainer other = SaveDataContainer::withDefaults();
  other.progress->level = 4;
  writeSave(other);
  gd.LoadContainer();
  EXPECT_EQ(gd.dataContainer.progress->level, 4);
  // LoadContainer puts new records into the container while gameProgress still points at the old
  // one; the two stay apart until SetSavedData publishes again.
  EXPECT_EQ(gd.gameProgress->level, 0) << "published only by SetSavedData";
  gd.SetSavedData();
  EXPECT_EQ(gd.gameProgress->level, 4);
}

TEST_F(GameDataTest, SavingProgressAndSettingsReachesTheFile) {
  GameData& gd = startGameData();
  gd.gameProgress->level = 3;
  gd.SaveGameProgress();
  EXPECT_EQ(fileContents().progress->level, 3);

  // Here the whole published record is swapped, not edited in place, so SavePlayerInformation has
  // to put the new pointer into the container before it writes.
  auto replaced = std::make_shared<PlayerInformation>();
  replaced->snapTurn = false;
  replaced->rotationSpeed = 0.7f;
  gd.playerInfo = replaced;
  gd.SavePlayerInformation();
  EXPECT_EQ(gd.dataContainer.playerInformation.get(), replaced.get());
  const SaveDataContainer onDisk = fileContents();
  EXPECT_FALSE(onDisk.playerInformation->snapTurn);
  EXPECT_FLOAT_EQ(onDisk.playerInformation->rotationSpeed, 0.7f);
  // Each save writes the complete container, so saving the settings must not lose the progress
  // saved earlier.
  EXPECT_EQ(onDisk.progress->level, 3);
}

TEST_F(GameDataTest, AntiAliasingFollowsTheDevice) {
  struct Case {
    std::string device;
    DeviceType type;
    bool enabled;
    int expected;
  };
  const Case cases[] = {{"Headset One", DeviceType::Handheld, true, 4}, {"PC", DeviceType::Desktop, true, 8},
                        {"Phone", DeviceType::Handheld, true, 0},        {"PC", DeviceType::Desktop, false, 2},
                        {"", DeviceType::Handheld, true, 0}};
  for (const Case& c : cases) {
    World w;
    Application& app = w.addSystem<Application>(dataDir(dir_ / "data"));
    app.setDeviceName(c.device);
    app.setDeviceType(c.type);
    // 2 matches none of the levels GameData chooses (4, 8, 0), so finding it afterwards proves the
    // setting was left alone when setAntiAli is off.
    app.setAntiAliasing(2);
    GameObject& g = w.scene().createObject("GameData");
    g.setTag("GameData");
    GameData& gd = g.addComponent<GameData>();
    gd.setAntiAli = c.enabled;
    gd.standaloneDeviceName = c.device == "" ? "" : "Headset One";
    w.frame(1.0f / 90.0f);
    EXPECT_EQ(app.antiAliasing(), c.expected) << c.device;
  }
}

TEST_F(GameDataTest, NoUsableDataFolderStillPublishesTheDesignerRecords) {
  // A regular file sits where a parent folder is needed, so creating the data folder fails without
  // relying on file permissions.
  gametest::writeText(dir_ / "blocker", "a file where the folder should be");
  World w;
  w.addSystem<Application>(dataDir(dir_ / "blocker" / "data"));
  GameObject& g = w.scene().createObject("GameData");
  g.setTag("GameData");
  GameData& gd = g.addComponent<GameData>();
  gd.dataContainer.playerInformation->playerHeight = 1.66f;
  int loaded = 0;
  // Added before the first frame, because DataLoaded is raised during it even though both saving
  // and reading fail.
  gd.DataLoaded.add([&] { ++loaded; });
  w.frame(1.0f / 90.0f);
  EXPECT_EQ(loaded, 1);
  ASSERT_NE(gd.playerInfo, nullptr);
  EXPECT_FLOAT_EQ(gd.playerInfo->playerHeight, 1.66f) << "the container in use stays when nothing can be read";
  EXPECT_EQ(gd.playerInfo.get(), gd.dataContainer.playerInformation.get());
  bool saveFailed = false;
  // rfind with position 0 tests for a prefix, so whatever text follows it in the message does not
  // matter.
  for (const auto& e : w.log().entries()) saveFailed |= e.text.rfind("Save failed: cannot create data folder", 0) == 0;
  EXPECT_TRUE(saveFailed);
}
