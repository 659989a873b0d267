#pragma once
// The shipped range (scene 5) set up through the game's own start-up and played by a timeline
// from content/timelines through the scripted XR device, with a recording audio backend so a
// test can count the sounds a player hears.
#include "GunWorld.h"

#include "app/GameSetup.h"
#include "engine/assets/SceneManager.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace guntest {

inline std::filesystem::path contentDir() {
  const char* env = std::getenv("ZOV_CONTENT_DIR");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path("content");
}

struct RangeGame {
  engine::World world;
  audiotest::RecordingBackend* sound = nullptr;

  // Loads content/timelines/<timeline> and the range; false with `error` set on failure.
  bool build(const std::string& timeline, std::string& error) {
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    if (!dev->timeline().loadFile(contentDir() / "timelines" / timeline, error)) return false;
    zovapp::GameSetupOptions options;
    options.contentDir = contentDir();
    options.dataDir = std::filesystem::temp_directory_path() / ("zov_range_test_" + timeline);
    options.device = std::move(dev);
    zovapp::setUpGameWorld(world, std::move(options));
    if (auto* audio = world.system<engine::AudioSystem>()) {
      auto backend = std::make_unique<audiotest::RecordingBackend>();
      sound = backend.get();
      audio->setBackend(std::move(backend));
    }
    if (!engine::SceneManager::get(world)->loadSceneNow(5)) {
      error = "cannot load the range";
      return false;
    }
    return true;
  }
  GameObject* find(const std::string& path) { return world.scene().find(path); }
  double now() const { return world.time().realtimeSinceStartup(); }
  // Plays frames until the timeline's time t; `each` runs after every frame.
  template <class F>
  void runUntil(double t, F&& each) {
    while (now() < t - 1e-9) {
      world.frame(kH);
      each();
    }
  }
  void runUntil(double t) {
    runUntil(t, [] {});
  }
  int voices(const std::string& clip) const {
    int n = 0;
    if (sound)
      for (const auto& v : sound->voices) n += v.second.clip == clip;
    return n;
  }
};

}  // namespace guntest
