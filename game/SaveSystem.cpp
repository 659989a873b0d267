#include "game/SaveSystem.h"

#include "engine/runtime/Application.h"
#include "engine/runtime/World.h"
#include "game/NrbfReader.h"
#include "game/NrbfWriter.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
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

// Another process (a second game on the same data folder) may be saving at the same moment.
// Writers take an exclusive advisory lock on "<file>.lock" for the whole write, waiting at most
// kLockWaitMs, and each writes its own temporary "<file>.tmp.<pid>.<n>" (never another
// writer's), so the rename always puts one whole file in place and readers, who take no lock,
// see the old file or the new one.
constexpr int kLockWaitMs = 2000;

// Holds the save lock while alive; ok() false when it could not be had in time.
class SaveLock {
 public:
  SaveLock(const fs::path& file, std::string& error) {
    fs::path lock = file;
    lock += ".lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error = "cannot create the save lock " + lock.string() + ": " + errnoText();
      return;
    }
    for (int waited = 0;; waited += 10) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        error = "cannot lock " + lock.string() + ": " + errnoText();
        return;
      }
      if (waited >= kLockWaitMs) {
        error = "the data folder is in use by another game (" + lock.string() + " stayed locked for " +
                std::to_string(kLockWaitMs / 1000) + " s); nothing was saved";
        return;
      }
      ::usleep(10 * 1000);
    }
  }
  ~SaveLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  bool ok() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Temporaries left by writers that died mid-write ("<file>.tmp.<pid>.<n>" whose process is
// gone) are removed under the lock; a live writer's are never touched.
void removeDeadWritersTemporaries(const fs::path& file) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string prefix = file.filename().string() + ".tmp.";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 9) continue;
    const std::string pidText = rest.substr(0, dot);
    if (pidText.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(pidText);
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
  }
}

// Writes bytes to a temporary file of this writer beside file, flushes it to the disk and
// renames it over file, all under the save lock. On failure the temporary file is removed and
// file is untouched.
bool replaceFile(const fs::path& file, const std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    error = file.string() + " is a directory";
    return false;
  }
  SaveLock lock(file, error);
  if (!lock.ok()) return false;
  removeDeadWritersTemporaries(file);
  // O_EXCL and O_NOFOLLOW: never write through whatever already sits at the temporary name;
  // a name that is taken (a leftover of a reused pid) moves on to the next number.
  const std::string base = file.string() + ".tmp." + std::to_string(::getpid()) + ".";
  fs::path tmp;
  int fd = -1;
  for (int n = 0; n < 100 && fd < 0; ++n) {
    tmp = base + std::to_string(n);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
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
    if (engine::Application* app = engine::Application::get(world)) app->notePersistentWriteFailure();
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
