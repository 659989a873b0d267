/*
 * Reads the list of scene files and swaps the world's scene, either at once or at the end of the
 * frame. loadScene only records a build index, which endFrame hands to loadSceneNow; that method
 * and loadSceneFileNow each work out a path and an index and meet in load. load clears the old
 * objects, reads the new ones, then sets the active index, name and limit before telling
 * listeners.
 */
#include "engine/assets/SceneManager.h"

#include "engine/assets/Assets.h"
#include "engine/runtime/JsonText.h"
#include "engine/runtime/World.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace engine {

SceneManager::SceneManager(World& world, std::vector<std::string> scenes, int firstScene)
    : world_(world), scenes_(std::move(scenes)), first_(firstScene) {}

SceneManager* SceneManager::get(World& w) { return w.system<SceneManager>(); }

// On failure error is set and *first is left alone, but out may already be cleared or partly
// filled, so use it only after true.
bool SceneManager::readSceneList(const std::filesystem::path& file, std::vector<std::string>& out, std::string& error,
                                 int* first) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // Refuses more than 1 MiB (1 << 20 = 1048576 bytes) before the text is read into memory.
  if (ec || size > (1u << 20)) {
    error = file.string() + ": cannot read the scene list";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::json j;
  std::string parseError;
  if (!parseJsonText(text, j, parseError)) {
    error = file.string() + ": malformed JSON (" + parseError + ")";
    return false;
  }
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
    error = file.string() + ": expected {\"scenes\": [\"scenes/Name.json\", ...]}";
    return false;
  }
  out.clear();
  for (const auto& s : j["scenes"]) {
    if (!s.is_string()) {
      error = file.string() + ": scene names must be strings";
      return false;
    }
    out.push_back(s.get<std::string>());
  }
  int firstIndex = 0;
  if (const auto it = j.find("first"); it != j.end()) {
    // A whole number naming a listed scene; anything else would open nothing at start-up.
    const bool whole = it->is_number_integer();
    // With three scenes listed, 0, 1 and 2 pass, while 3, -1 and 2.0 are refused (JSON 2.0 is a
    // float, not an integer).
    const long long n = whole ? it->get<long long>() : -1;
    if (!whole || n < 0 || n >= static_cast<long long>(out.size())) {
      error = file.string() + ": \"first\" must be a build index 0.." + std::to_string(static_cast<long long>(out.size()) - 1) +
              ", got " + it->dump();
      return false;
    }
    firstIndex = static_cast<int>(n);
  }
  if (first) *first = firstIndex;
  return true;
}

void SceneManager::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    world_.log().error("Scene index " + std::to_string(buildIndex) + " is not in the scene list");
    return;
  }
  // A later request in the same frame replaces an earlier one.
  pending_ = buildIndex;
}

void SceneManager::endFrame() {
  if (pending_ < 0) return;
  const int index = pending_;
  // Cleared before loading, so a loadScene call made by a callback during the load stays pending
  // for the next endFrame.
  pending_ = -1;
  loadSceneNow(index);
}

bool SceneManager::loadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    world_.log().error("Scene index " + std::to_string(buildIndex) + " is not in the scene list");
    return false;
  }
  Assets* assets = Assets::get(world_);
  if (!assets) {
    world_.log().error("No assets system: cannot load scenes");
    return false;
  }
  const std::filesystem::path file = assets->resolve(scenes_[static_cast<size_t>(buildIndex)]);
  if (file.empty()) {
    world_.log().error("Scene name \"" + scenes_[static_cast<size_t>(buildIndex)] + "\" is not allowed");
    return false;
  }
  return load(file, buildIndex);
}

bool SceneManager::loadSceneFileNow(const std::filesystem::path& file) {
  int index = -1;
  if (Assets* assets = Assets::get(world_))
    for (size_t i = 0; i < scenes_.size() && index < 0; ++i) {
      std::error_code ec;
      // Compares the files themselves, so different spellings of one path match; with ec, a
      // missing file is no match instead of an exception.
      if (std::filesystem::equivalent(assets->resolve(scenes_[i]), file, ec)) index = static_cast<int>(i);
    }
  return load(file, index);
}

bool SceneManager::load(const std::filesystem::path& file, int index) {
  Assets* assets = Assets::get(world_);
  if (!assets) {
    world_.log().error("No assets system: cannot load scenes");
    return false;
  }
  Scene& scene = world_.scene();
  scene.flushDestroyed();
  scene.destroyAllExceptKept();
  std::vector<GameObject*> roots;
  std::string error;
  SceneSettings settings;
  // Dropped before the read, so a failed load does not leave the old scene's limit in force.
  lowerLimit_.reset();
  if (!assets->loadObjectsFile(file, roots, error, &settings)) {
    world_.log().error("Scene load failed: " + error);
    return false;
  }
  // Set before the event, so sceneLoaded listeners read the new scene's values.
  lowerLimit_ = settings.lowerLimit;
  active_ = index;
  activeName_ = file.stem().string();
  sceneLoaded_.invoke();
  return true;
}

}  // namespace engine
