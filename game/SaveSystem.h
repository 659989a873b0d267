#pragma once
// SaveSystem: writes and reads the save file "container.zov" in the per-user persistent data
// folder (engine::Application). Stateless; every operation completes before it returns.
//
// Writing never truncates the old file first: the stream goes to a temporary file beside it,
// is flushed to the disk, then renamed over the old one, so a crash or a full disk leaves
// either the old save or the new one, whole. Two processes saving into one folder take turns
// under an advisory lock ("container.zov.lock", waited for up to 2 s, then the save fails
// saying the folder is in use) and never share or delete each other's temporary files. A file that exists but cannot be read as a save
// is moved aside ("container.zov.bad", or ".bad.1" ... when taken) and reported as missing, so
// the next save does not destroy what the player had.
#include "game/SaveRecords.h"

#include <filesystem>
#include <optional>
#include <string>

namespace engine {
class World;
}

class SaveSystem {
 public:
  static constexpr const char* kFileName = "container.zov";
  // Largest save file read (bytes).
  static constexpr std::uintmax_t kMaxFileBytes = 1u << 20;

  // Writes container as the save file (logs "Data saved!"). On failure logs one error line,
  // leaves any old file untouched and returns false.
  static bool SavePlayer(engine::World& world, const SaveDataContainer& container);
  // Reads the save file. Missing: logs "File not found." (error) and returns nothing.
  // Unreadable: logs an error naming the problem, moves the file aside and returns nothing.
  static std::optional<SaveDataContainer> LoadPlayer(engine::World& world);

  // The save file's path, the data folder created on demand; empty with error set on failure.
  static std::filesystem::path savePath(engine::World& world, std::string& error);

  // --- file level, shared with the command line ---
  enum class ReadStatus { Ok, Missing, Unreadable };
  // Reads one container from file; error names the problem for Missing and Unreadable.
  static ReadStatus readFile(const std::filesystem::path& file, SaveDataContainer& out, std::string& error);
  // Writes container to file through a temporary file beside it and a rename.
  static bool writeFile(const std::filesystem::path& file, const SaveDataContainer& container, std::string& error);
  // Renames an unreadable file to "<file>.bad" (or "<file>.bad.N", N = 1..99, when taken).
  static bool moveAside(const std::filesystem::path& file, std::filesystem::path& movedTo, std::string& error);
};
