// The hub (the game's first scene) played through the whole game set-up with the scripted
// device: the menu on the menu button, the teleport platform's zone, the settings page and the
// save file, the campaign page, level ends and scene changes, and the hub's demo timeline.
#include "app/GameSetup.h"
#include "app/RunCommand.h"
#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "game/GameData.h"
#include "game/NrbfWriter.h"
#include "game/SaveSystem.h"
#include "game/flow/CampaignMenu.h"
#include "game/flow/MenuPages.h"
#include "game/flow/MenuPosition.h"
#include "game/flow/MenuRef.h"
#include "game/flow/SceneLoadEffect.h"
#include "game/flow/SceneLoader.h"
#include "game/flow/SettingsMenu.h"
#include "game/flow/TeleportPlatform.h"
#include "player/PlayerController.h"
#include "player/PlayerStatus.h"
#include "player/VRRig.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>

using engine::Quat;
using engine::Vec3;
namespace fs = std::filesystem;

namespace {

constexpr int kHub = 8;
constexpr const char* kMenu = "HubMenu";
constexpr const char* kSettings = "HubMenu/Content/Pages/Settings";
constexpr const char* kCampaign = "HubMenu/Content/Pages/Campaign";

std::vector<char> fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

SaveDataContainer readSave(const fs::path& file) {
  SaveDataContainer c;
  std::string error;
  EXPECT_EQ(SaveSystem::readFile(file, c, error), SaveSystem::ReadStatus::Ok) << error;
  return c;
}

// The game world on the hub, with a save folder of its own (optionally holding a save first).
struct Hub {
  testsupport::TempDir data{"hub_data"};  // declared first: it outlives the world
  engine::World world;
  engine::ScriptedXRDevice* device = nullptr;

  explicit Hub(const std::optional<SaveDataContainer>& save = std::nullopt) {
    if (save) {
      const std::vector<uint8_t> bytes = NrbfWriter::write(*save);
      std::ofstream(saveFile(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    }
    zovapp::GameSetupOptions o;
    auto d = std::make_unique<engine::ScriptedXRDevice>();
    device = d.get();
    o.device = std::move(d);
    o.dataDir = data.path();
    EXPECT_TRUE(zovapp::setUpGameWorld(world, std::move(o)));
    std::string error;
    EXPECT_TRUE(zovapp::loadSceneArgument(world, std::to_string(kHub), error)) << error;
    device->timeline().addKey(0.0, [](engine::TimelineFrame& f) {
      f.xr.head = {{0, 1.7f, 0}, Quat::identity()};
      f.xr.hands[0].pose = {{-0.25f, 1.1f, 0.2f}, Quat::identity()};
      f.xr.hands[1].pose = {{0.25f, 1.1f, 0.2f}, Quat::identity()};
    });
  }

  fs::path saveFile() const { return data / "container.zov"; }
  // An object by path from an active root, inactive objects below it included (the menu's
  // pages and content are inactive while shut).
  engine::GameObject* object(const std::string& path) {
    const size_t slash = path.find('/');
    engine::GameObject* root = world.scene().find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    engine::Transform* t = root->transform().find(path.substr(slash + 1));
    return t ? &t->gameObject() : nullptr;
  }
  template <class T>
  T* find(const std::string& path) {
    engine::GameObject* g = object(path);
    return g ? g->getComponent<T>() : nullptr;
  }
  GameData* gameData() { return find<GameData>("GameData"); }
  // Opens the menu on a page (as its tab button does) and lets its components start.
  void showPage(int page) {
    find<MenuPosition>(kMenu)->OpenMenu(true);
    find<MenuPages>(kMenu)->ShowPage(page);
    frames(2);
  }
  void runUntil(double t) {
    while (world.time().realtimeSinceStartup() < t - 1e-6) world.frame(1.0f / 90);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(1.0f / 90);
  }
  int activeScene() { return engine::SceneManager::get(world)->activeSceneIndex(); }
  size_t logCount(const std::string& text) {
    size_t n = 0;
    for (const engine::LogEntry& e : world.log().entries()) n += e.text == text;
    return n;
  }
  void menuButton(double t, bool down) {
    device->timeline().addKey(t, [down](engine::TimelineFrame& f) { f.xr.hands[0].menuButton = down; });
  }
  void headAt(double t, Vec3 p) {
    device->timeline().addKey(t, [p](engine::TimelineFrame& f) { f.xr.head.position = p; });
  }
};

}  // namespace

TEST(HubScene, TheMenuButtonHeldDownTogglesOnce) {
  Hub h;
  MenuPosition* menu = h.find<MenuPosition>(kMenu);
  ASSERT_TRUE(menu);
  h.menuButton(0.5, true);
  h.menuButton(2.0, true);
  h.menuButton(2.01, false);
  h.menuButton(2.5, true);
  h.menuButton(2.6, false);
  h.runUntil(0.45);
  EXPECT_FALSE(menu->menuOpen);
  int changes = 0;
  bool was = menu->menuOpen;
  while (h.world.time().realtimeSinceStartup() < 2.0) {
    h.frames(1);
    changes += menu->menuOpen != was;
    was = menu->menuOpen;
  }
  EXPECT_EQ(changes, 1);  // held for 1.5 s: one toggle
  EXPECT_TRUE(menu->menuOpen);
  EXPECT_EQ(menu->scale, 1.0f);  // opened at 1/s
  EXPECT_TRUE(h.object("HubMenu/Content")->activeSelf());
  h.runUntil(2.7);  // a fresh press shuts it
  EXPECT_FALSE(menu->menuOpen);
}

TEST(HubScene, PressesAreIgnoredWhileTheHeadIsInTheTeleportZone) {
  Hub h;
  MenuPosition* menu = h.find<MenuPosition>(kMenu);
  PlayerStatus* status = h.find<PlayerStatus>("Player");
  ASSERT_TRUE(menu && status);
  h.menuButton(0.3, true);
  h.menuButton(0.4, false);
  // The platform's zone stands at (-1.8, 1.2) in x and z; the rig starts at the origin.
  h.headAt(1.5, {0, 1.7f, 0});
  h.headAt(1.7, {-1.8f, 1.7f, 1.2f});
  h.menuButton(2.5, true);
  h.menuButton(2.6, false);
  h.headAt(3.5, {-1.8f, 1.7f, 1.2f});
  h.headAt(3.7, {0, 1.7f, 0});
  h.menuButton(4.5, true);
  h.menuButton(4.6, false);
  h.runUntil(1.4);
  EXPECT_TRUE(menu->menuOpen);
  EXPECT_FALSE(status->inMenuTriggerZone);
  h.runUntil(2.0);
  EXPECT_TRUE(status->inMenuTriggerZone);
  EXPECT_FALSE(menu->menuOpen);  // a side menu shuts in the zone
  h.runUntil(3.4);
  EXPECT_FALSE(menu->menuOpen);  // and the press inside it was ignored
  h.runUntil(4.0);
  EXPECT_FALSE(status->inMenuTriggerZone);
  h.runUntil(4.8);
  EXPECT_TRUE(menu->menuOpen);  // outside again, a press opens it
}

TEST(HubScene, HeightStepsStayWithinTheAvatarRange) {
  struct Case {
    const char* presses;  // '+' up, '-' down
    float height;
    const char* text;
  };
  const Case cases[] = {
      {"+", 1.85f, "1.85m"}, {"+++", 1.9f, "1.9m"}, {"++-", 1.85f, "1.85m"}, {"------", 1.55f, "1.55m"}, {"+-", 1.8f, "1.8m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses);
    Hub h;
    h.frames(3);
    h.showPage(1);
    SettingsMenu* settings = h.find<SettingsMenu>(kSettings);
    VRRig* rig = h.find<VRRig>("Player/PlayerModel");
    engine::Text* text = h.find<engine::Text>("HubMenu/Content/Pages/Settings/Height");
    ASSERT_TRUE(settings && rig && text);
    EXPECT_EQ(text->getText(), "1.8m");  // filled from the save's default
    for (const char* p = c.presses; *p; ++p) settings->SetPlayerHeight(*p == '+');
    EXPECT_NEAR(rig->height, c.height, 1e-5f);
    EXPECT_NEAR(h.gameData()->playerInfo->playerHeight, c.height, 1e-5f);
    EXPECT_EQ(text->getText(), c.text);
  }
}

TEST(HubScene, TheSaveIsUntouchedUntilASettingThatSaves) {
  Hub h;
  h.frames(3);
  h.showPage(1);
  SettingsMenu* settings = h.find<SettingsMenu>(kSettings);
  PlayerController* player = h.find<PlayerController>("Player");
  ASSERT_TRUE(settings && player);
  const std::vector<char> atStart = fileBytes(h.saveFile());
  ASSERT_FALSE(atStart.empty());

  settings->SetPlayerHeight(true);
  settings->SetPlayerHeight(true);
  h.frames(5);
  EXPECT_EQ(fileBytes(h.saveFile()), atStart);  // the height waits for the next save

  settings->SetRotationMode(false);
  EXPECT_FALSE(player->snapTurn);
  SaveDataContainer saved = readSave(h.saveFile());
  EXPECT_NEAR(saved.playerInformation->playerHeight, 1.9f, 1e-5f);
  EXPECT_FALSE(saved.playerInformation->snapTurn);

  settings->SetRotationSpeed(0.8f);
  EXPECT_EQ(player->turnSpeed, 0.8f);
  EXPECT_EQ(player->snapStep, 0.8f);
  saved = readSave(h.saveFile());
  EXPECT_EQ(saved.playerInformation->rotationSpeed, 0.8f);
  EXPECT_FALSE(saved.playerInformation->snapTurn);
}

TEST(HubScene, RepublishedSettingsRefillTheControlsWithoutWritingTheFile) {
  Hub h;
  h.frames(3);
  h.showPage(1);
  GameData* data = h.gameData();
  engine::Text* text = h.find<engine::Text>("HubMenu/Content/Pages/Settings/Height");
  engine::Toggle* snap = h.find<engine::Toggle>("HubMenu/Content/Pages/Settings/SnapTurn");
  engine::Slider* speed = h.find<engine::Slider>("HubMenu/Content/Pages/Settings/TurnSpeed");
  ASSERT_TRUE(data && text && snap && speed);
  EXPECT_TRUE(snap->isOn);
  EXPECT_EQ(speed->value, 0.45f);
  const std::vector<char> before = fileBytes(h.saveFile());
  const size_t saves = h.logCount("Data saved!");

  // New settings published as a load does (the container's records, then DataLoaded).
  PlayerInformation& info = *data->dataContainer.playerInformation;
  info.playerHeight = 1.65f;
  info.snapTurn = false;
  info.rotationSpeed = 0.7f;
  data->SetSavedData();
  EXPECT_EQ(text->getText(), "1.65m");
  EXPECT_FALSE(snap->isOn);
  EXPECT_EQ(speed->value, 0.7f);
  h.frames(3);
  // The controls changed silently: their change events (which save) did not run.
  EXPECT_EQ(fileBytes(h.saveFile()), before);
  EXPECT_EQ(h.logCount("Data saved!"), saves);
}

TEST(HubScene, ACampaignMenuActiveAtStartShowsTheLoadedLevel) {
  // The campaign page shown from the start: it is enabled as the scene is built, before the
  // game data reads the save, and must not keep the designer default it saw then.
  SaveDataContainer save = SaveDataContainer::withDefaults();
  save.progress->level = 1;
  Hub h(save);
  h.find<MenuPages>(kMenu)->firstPage = 2;
  h.find<MenuPosition>(kMenu)->OpenMenu(true);
  h.frames(3);
  CampaignMenu* campaign = h.find<CampaignMenu>(kCampaign);
  ASSERT_TRUE(campaign);
  EXPECT_EQ(campaign->displayedLevelIndex, 1);
  EXPECT_TRUE(h.object("HubMenu/Content/Pages/Campaign/Cards/Level2")->activeSelf());
  EXPECT_FALSE(h.object("HubMenu/Content/Pages/Campaign/Cards/Level1")->activeSelf());
  EXPECT_TRUE(h.object("HubMenu/Content/Pages/Campaign/Prev")->activeSelf());
  EXPECT_FALSE(h.object("HubMenu/Content/Pages/Campaign/Next")->activeSelf());
}

TEST(HubScene, AFinishedLevelRaisesTheProgressAndIsSavedAnyway) {
  struct Case {
    int stored, finished, expected;
  };
  const Case cases[] = {{3, 2, 3}, {1, 2, 2}, {0, 0, 0}, {2, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " then " + std::to_string(c.finished));
    SaveDataContainer save = SaveDataContainer::withDefaults();
    save.progress->level = c.stored;
    Hub h(save);
    h.frames(3);
    TeleportPlatform* platform = h.find<TeleportPlatform>("TeleportPlatform");
    ASSERT_TRUE(platform);
    const size_t saves = h.logCount("Data saved!");
    platform->LevelFinished(c.finished);
    EXPECT_EQ(h.gameData()->gameProgress->level, c.expected);
    EXPECT_EQ(h.logCount("Data saved!"), saves + 1);
    EXPECT_EQ(readSave(h.saveFile()).progress->level, c.expected);
  }
}

TEST(HubScene, ALevelCardLoadsItsSceneAndTheRoomStopsChanging) {
  Hub h;
  h.frames(3);
  MenuPosition* menu = h.find<MenuPosition>(kMenu);
  MenuRef* ref = h.find<MenuRef>(kMenu);
  SceneLoadEffect* room = h.find<SceneLoadEffect>("Room");
  ASSERT_TRUE(menu && ref && room);
  menu->OpenMenu(true);
  ref->LoadSceneByIndex(99);  // not in the list: one error, nothing loads, the room stays usable
  h.frames(1);
  EXPECT_EQ(h.activeScene(), kHub);
  EXPECT_EQ(h.logCount("Scene index 99 is not in the scene list"), 1u);
  EXPECT_FALSE(room->loading);
  EXPECT_TRUE(menu->menuOpen);

  menu->OpenMenu(true);
  ref->LoadSceneByIndex(10);
  EXPECT_FALSE(menu->menuOpen);
  EXPECT_TRUE(room->loading);
  h.frames(1);
  EXPECT_EQ(h.activeScene(), 10);
  EXPECT_EQ(h.logCount("Scene Changed"), 1u);
  EXPECT_EQ(h.world.scene().find(kMenu), nullptr);
  ASSERT_TRUE(h.gameData());  // kept across the load
  h.frames(30);
  EXPECT_TRUE(h.world.scene().findWithTag("TeleportPlatform"));
  EXPECT_TRUE(h.find<SceneLoadEffect>("Room")->animationOut);  // the level's room opens
}

TEST(HubScene, FinishingLevelOneReturnsToTheHubWithLevelTwoReached) {
  Hub h;
  h.frames(3);
  h.find<MenuRef>(kMenu)->LoadSceneByIndex(9);
  h.frames(3);
  ASSERT_EQ(h.activeScene(), 9);
  engine::Button* done = h.find<engine::Button>("Finish/Stand/Done");
  ASSERT_TRUE(done);
  done->Press();  // the finish platform's button
  h.frames(3);
  EXPECT_EQ(h.activeScene(), kHub);
  EXPECT_EQ(readSave(h.saveFile()).progress->level, 1);
  h.showPage(2);
  CampaignMenu* campaign = h.find<CampaignMenu>(kCampaign);
  ASSERT_TRUE(campaign);
  EXPECT_EQ(campaign->displayedLevelIndex, 1);
  EXPECT_TRUE(h.object("HubMenu/Content/Pages/Campaign/Cards/Level2")->activeSelf());

  // Level 2's end raises the progress past the two cards: the page still shows the last one.
  h.find<MenuRef>(kMenu)->LoadSceneByIndex(10);
  h.frames(3);
  h.find<engine::Button>("Finish/Stand/Done")->Press();
  h.frames(3);
  EXPECT_EQ(readSave(h.saveFile()).progress->level, 2);
  h.showPage(2);
  EXPECT_EQ(h.find<CampaignMenu>(kCampaign)->displayedLevelIndex, 1);
  EXPECT_FALSE(h.object("HubMenu/Content/Pages/Campaign/Next")->activeSelf());
}

TEST(HubScene, ThePlatformOpensTheCampaignPageThroughItsButton) {
  Hub h;
  h.frames(3);
  TeleportPlatform* platform = h.find<TeleportPlatform>("TeleportPlatform");
  ASSERT_TRUE(platform);
  EXPECT_FALSE(h.object(kCampaign)->activeSelf());
  platform->OpenCampaign();  // clicks the menu's campaign tab
  EXPECT_TRUE(h.object(kCampaign)->activeSelf());
  EXPECT_FALSE(h.object(kSettings)->activeSelf());
}

TEST(HubScene, ASceneLoaderLoadsAfterItsDelayOnce) {
  Hub h;
  engine::GameObject& g = h.world.scene().createObject("Loader");
  SceneLoader& loader = g.addComponent<SceneLoader>();
  loader.index = 9;
  loader.timeUntilLoad = 0.5f;
  h.runUntil(0.45);
  EXPECT_EQ(h.activeScene(), kHub);
  h.runUntil(0.6);
  EXPECT_EQ(h.activeScene(), 9);
  EXPECT_EQ(h.world.scene().find("Loader"), nullptr);  // part of the old scene
  EXPECT_EQ(h.logCount("Scene Changed"), 1u);
}

TEST(HubScene, TheHubTimelineEntersLevelOneWithTheNewSettingsSaved) {
  const testsupport::TempDir dir("hub_timeline");
  const fs::path report = dir / "report.json";
  std::ostringstream out, err;
  const int code = zovapp::runCommand({"--scene", "8", "--script", "content/timelines/hub.json", "--data-dir", (dir / "data").string(),
                                       "--report", report.string(), "--report-fields", "GameData", "--summary", "--quiet"},
                                      out, err);
  ASSERT_EQ(code, 0) << err.str();
  // The summary follows the rig into the level instead of losing it with the hub.
  EXPECT_NE(out.str().find("the run ended in scene 9 (CampaignLevel1)"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("no player rig"), std::string::npos) << out.str();
  std::ifstream in(report);
  const nlohmann::json r = nlohmann::json::parse(in);
  EXPECT_EQ(r["scene"]["index"], 9);
  EXPECT_EQ(r["scene"]["name"], "CampaignLevel1");
  bool finishThere = false;
  for (const auto& o : r["objects"]) finishThere |= o["path"] == "Finish/Stand/Done/Label" || o["path"] == "Course/CrateA";
  EXPECT_TRUE(finishThere);
  // The game data (kept across the load) reports the settings the menu changed.
  bool dataReported = false;
  for (const auto& o : r["objects"])
    if (o["path"] == "GameData") {
      dataReported = true;
      const auto& info = o["components"]["GameData"]["playerInfo"];
      EXPECT_EQ(info["playerHeight"], 1.9);
      EXPECT_EQ(info["snapTurn"], false);
    }
  EXPECT_TRUE(dataReported);
  bool changed = false;
  for (const auto& e : r["log"]) changed |= e["text"] == "Scene Changed";
  EXPECT_TRUE(changed);
  const SaveDataContainer saved = readSave(dir / "data" / "container.zov");
  EXPECT_NEAR(saved.playerInformation->playerHeight, 1.9f, 1e-5f);
  EXPECT_FALSE(saved.playerInformation->snapTurn);
  EXPECT_EQ(saved.playerInformation->rotationSpeed, 0.45f);
}
