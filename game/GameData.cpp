#include "game/GameData.h"

#include "engine/assets/SceneManager.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/SaveSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

void GameData::visit(engine::FieldVisitor& v) {
  v.field("dataContainer", dataContainer);
  if (!playerInfo) playerInfo = std::make_shared<PlayerInformation>();
  if (!gameProgress) gameProgress = std::make_shared<GameProgress>();
  v.field("playerInfo", *playerInfo);
  v.field("gameProgress", *gameProgress);
  v.field("setAntiAli", setAntiAli);
  v.field("standaloneDeviceName", standaloneDeviceName);
  v.field("forcedSave", forcedSave);
  v.field("DataLoaded", DataLoaded);
  v.state("fpsSet", fpsSet);
  v.state("fpsSetting", fpsSetting, {"FPS72", "FPS90", "FPS120"});
  v.state("gameFPS", gameFPS);
  v.state("fps", fps);
  v.state("rig", rig);
  v.state("plattform", plattform);
  v.state("relativePosition", relativePosition);
  v.state("relativeRotation", relativeRotation);
  v.state("firstLoad", firstLoad);
  v.method("OnSceneLoaded", this, &GameData::OnSceneLoaded);
  v.method("LoadContainer", this, &GameData::LoadContainer);
  v.method("SetSavedData", this, &GameData::SetSavedData);
  v.method("SaveGameProgress", this, &GameData::SaveGameProgress);
  v.method("SavePlayerInformation", this, &GameData::SavePlayerInformation);
}

bool GameData::isLaterDuplicate() const {
  // Another live game-data object older than this one. (Counting all of them would make two
  // copies starting in the same frame both destroy themselves and leave none.)
  std::vector<engine::GameObject*> tagged;
  scene().findAllWithTag(kTag, tagged);
  for (engine::GameObject* g : tagged) {
    if (g == &gameObject()) return false;  // oldest first: the rest are younger
    if (!g->isPendingDestroy()) return true;
  }
  return false;
}

void GameData::onFirstUpdate() {
  engine::World& w = world();

  // 1. Keep the first copy; a later one removes its object at the end of this frame but still
  //    runs the steps below (its DataLoaded bindings in the new scene receive the call).
  if (isLaterDuplicate()) {
    w.destroy(&gameObject());
  } else {
    gameObject().setKeepOnSceneLoad(true);
    OnSceneLoaded();  // the first scene's load event has already passed
  }

  // 2.-3. Create the file from the designer-set container when there is none (or on request),
  //       then read it back.
  if (!SaveSystem::LoadPlayer(w) || forcedSave) SaveSystem::SavePlayer(w, dataContainer);
  if (std::optional<SaveDataContainer> loaded = SaveSystem::LoadPlayer(w)) adoptLoaded(std::move(*loaded));

  // 4.
  SetSavedData();

  // 5. The body rig lives in the player library, above this one: found by type name.
  body = nullptr;
  if (engine::GameObject* model = scene().findWithTag("PlayerModel"))
    for (const auto& c : model->components())
      if (std::strcmp(c->typeName(), "VRRig") == 0) {
        body = c.get();
        break;
      }

  // 6.
  fps.clear();

  // 7. Withdrawn in onDestroy (a duplicate's registration must not outlive it).
  if (engine::SceneManager* sm = engine::SceneManager::get(w); sm && !sceneManager_) {
    sceneManager_ = sm;
    sceneLoadedToken_ = sm->sceneLoaded().add([this] { OnSceneLoaded(); }, this);
  }

  // 8. Multisample count for the device.
  if (setAntiAli)
    if (engine::Application* app = engine::Application::get(w)) {
      int samples = 0;
      if (!standaloneDeviceName.empty() && app->deviceName() == standaloneDeviceName)
        samples = 4;
      else if (std::strcmp(engine::Application::deviceTypeName(app->deviceType()), "Desktop") == 0)
        samples = 8;
      app->setAntiAliasing(samples);
    }

  // 9. Level clamp (not saved here). 64-bit: levelCount comes from the file.
  const int64_t lastLevel = static_cast<int64_t>(gameProgress->levelCount) - 1;
  if (gameProgress->level > lastLevel) {
    gameProgress->level = static_cast<int>(std::max<int64_t>(lastLevel, INT_MIN));
    w.log().info("Level Index out of bounds!");
  }
}

void GameData::onUpdate() {
  engine::World& w = world();

  // 1. Rendered frames per real second (the scaled frame time would follow slow motion).
  const float dt = w.time().unscaledDeltaTime();
  const float sample = dt > 0.0f ? 1.0f / dt : 0.0f;
  if (fps.size() >= static_cast<size_t>(kMaxFpsSamples)) fps.erase(fps.begin());
  fps.push_back(sample);
  double sum = 0.0;
  for (float s : fps) sum += s;
  const double mean = sum / static_cast<double>(fps.size());
  // A frame time near zero gives a huge sample: keep the truncation inside int.
  gameFPS = std::isfinite(mean) && mean < static_cast<double>(INT_MAX) ? static_cast<int>(mean) : INT_MAX;

  // 2.
  if (!fpsSet) CheckSetFixedTime();

  // 3.
  if (rig && plattform) {
    relativePosition = rig->position() - plattform->position();
    relativeRotation = rig->rotation() * plattform->rotation().inverse();
  }

  // 4.
  if (forcedSave) {
    SaveSystem::SavePlayer(w, dataContainer);
    forcedSave = false;
  }
}

void GameData::CheckSetFixedTime() {
  engine::Time& t = world().time();
  if (t.realtimeSinceStartup() <= kFixedTimeDelay) return;
  if (gameFPS < 51 || gameFPS > 199) return;  // tried again next frame
  if (gameFPS >= 61 && gameFPS <= 79) {
    t.setFixedDeltaTime(0.0138888f);
    fpsSetting = FPSSetting::FPS72;
  } else if (gameFPS >= 81 && gameFPS <= 99) {
    t.setFixedDeltaTime(0.011111f);
    fpsSetting = FPSSetting::FPS90;
  } else if (gameFPS >= 101) {
    t.setFixedDeltaTime(0.008333f);
    fpsSetting = FPSSetting::FPS120;
  }
  // 51..60, 80 and 100 keep the host's step; the decision is final either way.
  fpsSet = true;
}

void GameData::OnSceneLoaded() {
  engine::World& w = world();
  if (!plattform && !rig && !firstLoad) {
    if (engine::GameObject* p = scene().findWithTag("TeleportPlatform")) plattform = &p->transform();
    if (engine::GameObject* r = scene().findWithTag("Player")) rig = &r->transform();
  }
  if (!firstLoad) {
    SetSavedData();
    w.log().info("Scene Changed");
  } else {
    w.log().info("Game Loaded");
  }
  firstLoad = false;
}

void GameData::adoptLoaded(SaveDataContainer c) {
  // Every reader of the settings dereferences these two records.
  if (!c.playerInformation) {
    world().log().error("Save file has no player information: using the defaults");
    c.playerInformation = std::make_shared<PlayerInformation>();
  }
  if (!c.progress) {
    world().log().error("Save file has no game progress: using the defaults");
    c.progress = std::make_shared<GameProgress>();
  }
  dataContainer = std::move(c);
}

void GameData::LoadContainer() {
  if (std::optional<SaveDataContainer> loaded = SaveSystem::LoadPlayer(world())) adoptLoaded(std::move(*loaded));
}

void GameData::SetSavedData() {
  // The container of a designer-set or hand-edited GameData may lack a record.
  if (!dataContainer.playerInformation) dataContainer.playerInformation = std::make_shared<PlayerInformation>();
  if (!dataContainer.progress) dataContainer.progress = std::make_shared<GameProgress>();
  playerInfo = dataContainer.playerInformation;
  gameProgress = dataContainer.progress;
  DataLoaded.invoke();
}

void GameData::SaveGameProgress() {
  if (gameProgress) dataContainer.progress = gameProgress;
  SaveSystem::SavePlayer(world(), dataContainer);
}

void GameData::SavePlayerInformation() {
  if (playerInfo) dataContainer.playerInformation = playerInfo;
  SaveSystem::SavePlayer(world(), dataContainer);
}

void GameData::onDestroy() {
  if (sceneManager_ && sceneLoadedToken_) sceneManager_->sceneLoaded().remove(sceneLoadedToken_);
  sceneManager_ = nullptr;
  sceneLoadedToken_ = 0;
}
