#pragma once
// Application: what the host knows about the running program and the device it runs on: the
// per-user persistent data folder, the device's name and type, the display refresh rate and
// the render quality the game chooses (multisample count). A WorldSystem, added by the app and
// by tests; game code finds it with Application::get(world).
//
// Persistent data folder, first that applies:
//   1. the override set with setDataDirOverride (the command line's --data-dir)
//   2. $ZOV_DATA_DIR
//   3. $XDG_DATA_HOME/zov, when XDG_DATA_HOME is an absolute path
//   4. $HOME/.local/share/zov, when HOME is an absolute path
// A relative ZOV_DATA_DIR or override is taken relative to the working directory.
#include "engine/runtime/WorldSystem.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class World;

enum class DeviceType { Unknown, Handheld, Console, Desktop };

class Application final : public WorldSystem {
 public:
  // Looks up an environment variable; empty optional when unset.
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  // Reads the process environment.
  Application();
  // Reads env instead (tests pass a fixed table so they never see the real home).
  explicit Application(Environment env);

  static Application* get(World& w);

  // --- persistent data folder ---
  void setDataDirOverride(std::filesystem::path dir) { dataDirOverride_ = std::move(dir); }
  // The folder by the rules above (not created); empty when no rule applies.
  std::filesystem::path persistentDataPath() const;
  // The folder, created with its parents when missing. Returns false with error set when no rule
  // applies, or the path cannot be created or is not a directory.
  bool ensurePersistentDataPath(std::filesystem::path& out, std::string& error) const;

  // --- device ---
  // Model name of the device ("" when unknown); an XR backend sets the headset's.
  const std::string& deviceName() const { return deviceName_; }
  void setDeviceName(std::string name) { deviceName_ = std::move(name); }
  DeviceType deviceType() const { return deviceType_; }
  void setDeviceType(DeviceType t) { deviceType_ = t; }
  // "Unknown", "Handheld", "Console" or "Desktop".
  static const char* deviceTypeName(DeviceType t);

  // Display refresh rate (Hz); the XR backend or the viewer sets the real one.
  float refreshRate() const { return refreshRate_; }
  void setRefreshRate(float hz) {
    if (hz > 0.0f) refreshRate_ = hz;
  }

  // Multisample count the renderer should use (0 = off); set by the game, read by the viewer.
  int antiAliasing() const { return antiAliasing_; }
  void setAntiAliasing(int samples) { antiAliasing_ = samples < 0 ? 0 : samples; }

  // --- failed writes of persistent data ---
  // The game counts every write into the data folder that failed (it logs why itself); the
  // front end reads the count when the run ends, so a run that lost a save does not look clean.
  void notePersistentWriteFailure() { ++persistentWriteFailures_; }
  int persistentWriteFailures() const { return persistentWriteFailures_; }

 private:
  Environment env_;
  std::filesystem::path dataDirOverride_;
  std::string deviceName_;
  DeviceType deviceType_ = DeviceType::Desktop;
  float refreshRate_ = 90.0f;
  int antiAliasing_ = 0;
  int persistentWriteFailures_ = 0;
};

}  // namespace engine
