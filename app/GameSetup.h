#pragma once
// Builds a World the way the game runs it: content folder, every component type registered,
// scene list, XR device, physics and the other host systems. Shared by `zov` and the scenario
// tests so that tests drive exactly what players run.
#include "engine/runtime/World.h"
#include "engine/xr/ScriptedXRDevice.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace zovapp {

struct GameSetupOptions {
  std::filesystem::path contentDir;  // empty: findContentDir()
  std::filesystem::path dataDir;     // per-user data folder override; empty: the platform default
  uint64_t seed = 1;
  float physicsStep = 1.0f / 90.0f;  // seconds
  std::unique_ptr<engine::XRDevice> device;  // null: a scripted device with an empty timeline
};

// ZOV_CONTENT_DIR if set, else the nearest "content" folder with a scenes.json above the
// executable, else ./content.
std::filesystem::path findContentDir();

// Adds the systems and registrations to w. Returns false (and logs) if the scene list cannot
// be read.
bool setUpGameWorld(engine::World& w, GameSetupOptions options);

// --- shared by the commands ---
// A whole decimal number filling all of s.
bool parseWholeNumber(const std::string& s, long& out);
// Prints the log as it goes: information lines to out, errors as "error: ..." to err.
// beforeLine, when set, runs before each printed line (a progress line erases itself).
void printLogTo(engine::World& w, std::ostream& out, std::ostream& err, bool quiet = false,
                std::function<void()> beforeLine = {});
// Loads a scene named on the command line: a build index (all digits, checked against the
// scene list) or a scene file's path. False with error set to one line naming the argument.
bool loadSceneArgument(engine::World& w, const std::string& scene, std::string& error);
// Checks, before a run, that a file can be written at path: opens it for appending (creating
// it when missing, never truncating). created tells whether this call made the file (remove it
// again if the run then fails). False with error naming the path and the reason.
bool probeWritable(const std::string& path, bool& created, std::string& error);
// The world's persistent data folder, created when missing and checked writable: the game
// writes its save there at start-up. False with error naming the folder and the reason.
bool usableDataFolder(engine::World& w, std::filesystem::path& dir, std::string& error);

}  // namespace zovapp
