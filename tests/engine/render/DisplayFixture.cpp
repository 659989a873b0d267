#include "DisplayFixture.h"

#include "engine/render/RenderContext.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct XvfbServer {
  pid_t pid = -1;
  ~XvfbServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  // -noreset: an X server resets when its last client disconnects, and a connection made while
  // it resets fails; the display probe's connection is often the last one for a moment.
  // The server picks a free display number itself and writes it to the pipe it is given
  // (-displayfd): choosing a number here and racing other test processes for it could hand one
  // process the server of another, which vanishes when that process ends.
  bool start(std::string& reason) {
    const std::filesystem::path xvfb = "/usr/bin/Xvfb";
    std::error_code ec;
    if (!std::filesystem::exists(xvfb, ec)) {
      reason = "Xvfb is not installed";
      return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      reason = "cannot start Xvfb (no pipe)";
      return false;
    }
    constexpr int kChildFd = 3;  // the number the server writes to
    std::vector<std::string> args = {xvfb.string(), "-displayfd", std::to_string(kChildFd), "-screen", "0", "640x480x24",
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The read end goes first: it may itself be descriptor 3, which the dup2 then takes over.
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_adddup2(&fa, fds[1], kChildFd);
    if (fds[1] != kChildFd) posix_spawn_file_actions_addclose(&fa, fds[1]);
    const int rc = posix_spawn(&pid, xvfb.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid = -1;
      reason = "cannot start Xvfb";
      return false;
    }
    // The number arrives as text ending in a newline once the server accepts connections; up to
    // 10 s on a loaded machine.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos && number.size() < 16) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;  // the server exited
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      reason = "Xvfb did not come up";
      return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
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
