#pragma once
// GameData: the single persistent game-state component, on the scene object tagged "GameData".
//
// At its first update it keeps its object across scene loads (or, as a later duplicate,
// destroys its own object), loads the save file (writing the designer-set container first
// when there is none, or when forcedSave is set), publishes the records through playerInfo and
// gameProgress and invokes DataLoaded. DataLoaded runs again after every scene load.
//
// Readers of the settings: when firstLoad is false the records are published and can be read
// at once; otherwise add a handler to DataLoaded (and remove it on destroy, through a
// Ref<GameData>: at shutdown the game data may be gone first). playerInfo and
// gameProgress are never null once published; playerInfo->inventory may be null (no holster
// record).
//
// Every frame it averages the rendered frame rate (frames per real second, last 10 frames);
// once, after 5 s of real time, it matches the physics step to the display rate.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "game/GameEnums.h"
#include "game/SaveRecords.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class SceneManager;
}

class GameData final : public engine::Component {
  ZOV_COMPONENT(GameData)
 public:
  static constexpr const char* kTag = "GameData";
  static constexpr int kMaxFpsSamples = 10;
  // Real seconds since start before the physics step may be matched.
  static constexpr double kFixedTimeDelay = 5.0;

  // --- designer-set ---
  // The container in use: written as the first save when none exists, then replaced by the
  // container read from the file.
  SaveDataContainer dataContainer = SaveDataContainer::withDefaults();
  // The published settings and progress; after loading, the same records as the container's.
  std::shared_ptr<PlayerInformation> playerInfo = std::make_shared<PlayerInformation>();
  std::shared_ptr<GameProgress> gameProgress = std::make_shared<GameProgress>();
  // Choose the renderer's multisample count at start-up.
  bool setAntiAli = true;
  // Model name of the standalone headset the game ships for (gets 4 samples); "" matches none.
  std::string standaloneDeviceName;
  // Write the save file at the next frame (and at start-up).
  bool forcedSave = false;
  engine::EventList DataLoaded;

  // --- run-time state, read by other systems (reflected with v.state, except body) ---
  // The physics step has been matched to the display rate (never tried again).
  bool fpsSet = false;
  FPSSetting fpsSetting = FPSSetting::FPS72;  // the rate it was matched to
  int gameFPS = 0;                        // mean of the last samples, truncated (frames/s)
  engine::Ref<engine::Transform> rig;     // the rig root (tagged "Player")
  engine::Ref<engine::Component> body;    // the avatar's body IK component (on "PlayerModel")
  engine::Ref<engine::Transform> plattform;  // the teleport platform (tagged "TeleportPlatform")
  engine::Vec3 relativePosition{1, 1, 1};    // rig position - platform position (m)
  engine::Quat relativeRotation = engine::Quat::identity();  // rig rotation * inverse(platform)
  bool firstLoad = true;                  // true until the first scene-loaded handling ran

  // --- operations (designer-callable) ---
  // The scene-loaded handler; also called once by start-up.
  void OnSceneLoaded();
  // dataContainer = the container read from the file; the container in use stays when the
  // file is missing or unreadable.
  void LoadContainer();
  // Publishes the container's records and invokes DataLoaded.
  void SetSavedData();
  // Stores gameProgress into the container and saves.
  void SaveGameProgress();
  // Stores playerInfo into the container and saves.
  void SavePlayerInformation();

  // The frame-rate samples (frames per real second), oldest first.
  const std::vector<float>& fpsSamples() const { return fps; }

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onDestroy() override;

 private:
  void CheckSetFixedTime();
  // Uses a container read from the file, giving missing sub-records their defaults.
  void adoptLoaded(SaveDataContainer c);
  bool isLaterDuplicate() const;

  std::vector<float> fps;
  engine::SceneManager* sceneManager_ = nullptr;  // where OnSceneLoaded is registered
  engine::EventList::Token sceneLoadedToken_ = 0;
};
