#pragma once
// TempDir: a folder of one's own under the system's temporary folder, removed with all it holds
// when the TempDir goes. Its name is "zov_<tag>_<process id>_<n>" with n counting up until a
// folder is created that did not exist, so two runs at once (ctest -j, two checkouts, a stale
// folder left by a crashed run) never share or wipe each other's files. Declare it before the
// world or fixture that writes into it, so that it outlives them.
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace testsupport {

class TempDir {
 public:
  explicit TempDir(const std::string& tag) {
    static std::atomic<unsigned> next{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    const std::string stem = "zov_" + tag + "_" + std::to_string(::getpid()) + "_";
    // Bounded: a temporary folder holding this many of our names is broken, not busy.
    for (int attempt = 0; attempt < 10000; ++attempt) {
      std::filesystem::path p = base / (stem + std::to_string(next++));
      std::error_code ec;
      if (std::filesystem::create_directory(p, ec)) {
        path_ = std::move(p);
        return;
      }
      if (ec) break;  // cannot create anything there
    }
    throw std::runtime_error("cannot make a temporary folder for " + tag + " under " + base.string());
  }
  ~TempDir() {
    std::error_code ec;  // a folder already gone is fine; never throw from here
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }
  std::string string() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
