#include "DisplayFixture.h"

#include "engine/render/RenderContext.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pid written in an X server's lock file (/tmp/.X<n>-lock: the pid as text), or -1.
pid_t lockOwner(const std::string& num) {
  std::ifstream in("/tmp/.X" + num + "-lock");
  long owner = -1;
  if (!(in >> owner)) return -1;
  return static_cast<pid_t>(owner);
}

struct XvfbServer {
  pid_t pid = -1;
  ~XvfbServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  bool start(std::string& reason) {
    const std::filesystem::path xvfb = "/usr/bin/Xvfb";
    std::error_code ec;
    if (!std::filesystem::exists(xvfb, ec)) {
      reason = "Xvfb is not installed";
      return false;
    }
    // A display number nobody uses: no socket and no lock file.
    for (int n = 99 + static_cast<int>(getpid() % 50); n < 400; ++n) {
      const std::string num = std::to_string(n);
      if (std::filesystem::exists("/tmp/.X11-unix/X" + num, ec) || std::filesystem::exists("/tmp/.X" + num + "-lock", ec))
        continue;
      const std::string display = ":" + num;
      std::vector<std::string> args = {xvfb.string(), display, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t fa;
      posix_spawn_file_actions_init(&fa);
      posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", 0, 0);
      posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", 0, 0);
      const int rc = posix_spawn(&pid, xvfb.c_str(), &fa, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&fa);
      if (rc != 0) {
        pid = -1;
        reason = "cannot start Xvfb";
        return false;
      }
      for (int i = 0; i < 100; ++i) {  // up to 5 s for the socket to appear
        // The socket may be another test run's server that took the same number a moment
        // earlier (it would vanish when that run ends): the display is ours only when the
        // lock file names our server.
        if (std::filesystem::exists("/tmp/.X11-unix/X" + num, ec) && lockOwner(num) == pid) {
          setenv("DISPLAY", display.c_str(), 1);
          return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {  // it exited (display taken meanwhile)
          pid = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (pid > 0) {
        reason = "Xvfb did not come up";
        return false;
      }
    }
    reason = "no free X display number for Xvfb";
    return false;
  }
};

}  // namespace

bool ensureTestDisplay(std::string& reason) {
  static XvfbServer server;
  static int state = 0;  // 0 not tried, 1 ok, 2 failed
  static std::string why;
  if (state == 0) {
    pinGraphicsDrivers();
    // A private server first, so test windows never pop up on a person's desktop; the
    // display already in DISPLAY only when Xvfb cannot be had.
    std::string probe;
    if (server.start(why) && engine::displayAvailable(probe)) {
      state = 1;
    } else if (engine::displayAvailable(probe)) {
      state = 1;
    } else {
      if (why.empty()) why = probe;
      state = 2;
    }
  }
  reason = why;
  return state == 1;
}

void pinGraphicsDrivers() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const char* lib : {"libGLX_mesa.so.0", "libEGL.so.1", "libEGL_mesa.so.0", "libdbus-1.so.3",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);  // a missing one is simply not pinned
}
