#include "game/SaveSystem.h"

#include "engine/runtime/Application.h"
#include "engine/runtime/World.h"
#include "game/NrbfReader.h"
#include "game/NrbfWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string errnoText() { return std::strerror(errno); }

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes bytes to "<file>.tmp", flushes it to the disk and renames it over file. On failure
// the temporary file is removed and file is untouched.
bool replaceFile(const fs::path& file, const std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    error = file.string() + " is a directory";
    return false;
  }
  fs::path tmp = file;
  tmp += ".tmp";
  // O_EXCL and O_NOFOLLOW: never write through whatever already sits at the temporary name; a
  // leftover from an interrupted write is removed (unlink removes a link, not its target).
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0)
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + tmp.string() + ": " + errnoText();
    return false;
  }
  bool ok = writeAll(fd, bytes);
  if (!ok) error = "cannot write " + tmp.string() + ": " + errnoText();
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = "cannot flush " + tmp.string() + ": " + errnoText();
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot close " + tmp.string() + ": " + errnoText();
  }
  if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
    ok = false;
    error = "cannot replace " + file.string() + ": " + errnoText();
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder's entry (best effort).
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace

fs::path SaveSystem::savePath(engine::World& world, std::string& error) {
  engine::Application* app = engine::Application::get(world);
  if (!app) {
    error = "no Application in the world";
    return {};
  }
  fs::path dir;
  if (!app->ensurePersistentDataPath(dir, error)) return {};
  return dir / kFileName;
}

SaveSystem::ReadStatus SaveSystem::readFile(const fs::path& file, SaveDataContainer& out, std::string& error) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (!fs::exists(st)) {
    error = "file not found";
    return ReadStatus::Missing;
  }
  if (!fs::is_regular_file(st)) {
    error = "not a regular file";
    return ReadStatus::Unreadable;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return ReadStatus::Unreadable;
  }
  // Read at most one byte beyond the limit, whatever size the file claims.
  std::vector<uint8_t> bytes(kMaxFileBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    error = "read error";
    return ReadStatus::Unreadable;
  }
  const auto n = static_cast<size_t>(in.gcount());
  if (n > kMaxFileBytes) {
    error = "file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return ReadStatus::Unreadable;
  }
  bytes.resize(n);
  if (!NrbfReader::read(bytes, out, error)) return ReadStatus::Unreadable;
  return ReadStatus::Ok;
}

bool SaveSystem::writeFile(const fs::path& file, const SaveDataContainer& container, std::string& error) {
  return replaceFile(file, NrbfWriter::write(container), error);
}

bool SaveSystem::moveAside(const fs::path& file, fs::path& movedTo, std::string& error) {
  std::error_code ec;
  for (int i = 0; i < 100; ++i) {
    fs::path target = file;
    target += i == 0 ? std::string(".bad") : ".bad." + std::to_string(i);
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    if (::rename(file.c_str(), target.c_str()) != 0) {
      error = "cannot rename " + file.string() + ": " + errnoText();
      return false;
    }
    movedTo = target;
    return true;
  }
  error = "too many unreadable saves already kept beside " + file.string();
  return false;
}

bool SaveSystem::SavePlayer(engine::World& world, const SaveDataContainer& container) {
  std::string error;
  const fs::path file = savePath(world, error);
  // A shallow copy of the container is what gets serialised: it shares both sub-records.
  const SaveDataContainer copy(container);
  if (file.empty() || !writeFile(file, copy, error)) {
    world.log().error("Save failed: " + error);
    return false;
  }
  world.log().info("Data saved!");
  return true;
}

std::optional<SaveDataContainer> SaveSystem::LoadPlayer(engine::World& world) {
  std::string error;
  const fs::path file = savePath(world, error);
  if (file.empty()) {
    world.log().error("Cannot load the save: " + error);
    return std::nullopt;
  }
  SaveDataContainer c;
  switch (readFile(file, c, error)) {
    case ReadStatus::Ok: return c;
    case ReadStatus::Missing: world.log().error("File not found."); return std::nullopt;
    case ReadStatus::Unreadable: break;
  }
  world.log().error("Save file " + file.string() + " is unreadable: " + error);
  fs::path movedTo;
  std::string moveError;
  if (moveAside(file, movedTo, moveError))
    world.log().error("Kept the unreadable save as " + movedTo.string());
  else
    world.log().error("Could not keep the unreadable save: " + moveError);
  return std::nullopt;
}
