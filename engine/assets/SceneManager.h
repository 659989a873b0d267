#pragma once
// Scene list by build index and scene loading.
//
// loadScene(i) takes effect at the end of the current frame: every root object not kept
// (GameObject::setKeepOnSceneLoad) is destroyed, the new scene's objects are built with all
// their fields, their onCreate/onEnable run, then sceneLoaded() is invoked; the new components'
// onFirstUpdate runs at the next callback point. A scene that fails to load logs one error line
// and leaves the world without that scene's objects (never half-built).
#include "engine/runtime/EventList.h"
#include "engine/runtime/WorldSystem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class World;

class SceneManager final : public WorldSystem {
 public:
  // scenes: file names relative to the content folder, by build index; firstScene: the build
  // index the game opens with when no scene is named.
  SceneManager(World& world, std::vector<std::string> scenes, int firstScene = 0);
  static SceneManager* get(World& w);
  // Reads the scene list from content/scenes.json ({"scenes": ["scenes/A.json", ...],
  // "first": N}). "first" is optional (0 when left out) and must be a listed build index; it is
  // stored in *first when given a place.
  static bool readSceneList(const std::filesystem::path& file, std::vector<std::string>& out, std::string& error,
                            int* first = nullptr);

  void loadScene(int buildIndex);
  // Loads at once (start-up, tools); returns false and logs on failure.
  bool loadSceneNow(int buildIndex);
  // Loads a scene file that may not be in the list (build index -1 unless it is).
  bool loadSceneFileNow(const std::filesystem::path& file);

  int activeSceneIndex() const { return active_; }
  const std::string& activeSceneName() const { return activeName_; }
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  // The game's first scene: the build index opened when no scene is named (0 by default).
  int firstSceneIndex() const { return first_; }
  const std::vector<std::string>& scenes() const { return scenes_; }
  EventList& sceneLoaded() { return sceneLoaded_; }
  // The active scene's own "lowerLimit" (world y, m), unset when its file gives none.
  std::optional<float> lowerLimit() const { return lowerLimit_; }

  void endFrame() override;

 private:
  bool load(const std::filesystem::path& file, int index);

  World& world_;
  std::vector<std::string> scenes_;
  EventList sceneLoaded_;
  int first_ = 0;
  int active_ = -1;
  std::string activeName_;
  std::optional<float> lowerLimit_;
  int pending_ = -1;
};

}  // namespace engine
