// The `zov` executable from outside, as a shell would start it: what reaches a terminal and
// what reaches a pipe, and the entry points that live in main (--version, per-command help).
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string readAll(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      s.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return s;  // end of file, or EIO once the terminal's last writer has gone
  }
}

// Runs zov with args. stderr goes to a pseudo-terminal when errTerminal, else to a pipe; stdout
// always to a pipe (read after stderr: the outputs here are small).
// unset: environment variables the child runs without; set: "NAME=value" ones it runs with.
Outcome runZov(const std::vector<std::string>& args, bool errTerminal, const std::vector<std::string>& unset = {},
               const std::vector<std::string>& set = {}) {
  Outcome o;
  int errRead = -1, errWrite = -1;
  std::string slaveName;
  if (errTerminal) {
    errRead = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (errRead < 0 || ::grantpt(errRead) != 0 || ::unlockpt(errRead) != 0) return o;
    slaveName = ::ptsname(errRead);
  } else {
    int p[2];
    if (::pipe(p) != 0) return o;
    errRead = p[0];
    errWrite = p[1];
  }
  int outPipe[2];
  if (::pipe(outPipe) != 0) return o;

  std::vector<std::string> argvText{ZOV_EXE};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int errFd = errTerminal ? ::open(slaveName.c_str(), O_RDWR) : errWrite;
    if (errFd < 0) ::_exit(120);
    ::dup2(errFd, STDERR_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::close(outPipe[0]);
    ::close(errRead);
    for (const std::string& name : unset) ::unsetenv(name.c_str());
    for (const std::string& pair : set) {
      const size_t eq = pair.find('=');
      ::setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 1);
    }
    ::execv(argv[0], argv.data());
    ::_exit(121);
  }
  ::close(outPipe[1]);
  if (errWrite >= 0) ::close(errWrite);
  o.err = readAll(errRead);
  o.out = readAll(outPipe[0]);
  ::close(errRead);
  ::close(outPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// A folder of the test's own, removed when the returned TempDir goes.
testsupport::TempDir scratch(const std::string& name) { return testsupport::TempDir("process_" + name); }

}  // namespace

TEST(ZovProcess, ProgressLineOnATerminalOnly) {
  const testsupport::TempDir dir = scratch("progress");
  // Long enough to pass the half second before the first progress line: at 10 fps every frame
  // runs the capped eight physics steps.
  const std::vector<std::string> run = {"run", "--scene", "0", "--fps", "10", "--steps", "2000",
                                        "--data-dir", (dir / "data").string()};
  struct Case {
    const char* name;
    bool terminal, quiet, expectLine;
  };
  const Case cases[] = {
      {"terminal", true, false, true},
      {"pipe", false, false, false},
      {"terminal, --quiet", true, true, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = run;
    if (c.quiet) args.push_back("--quiet");
    const Outcome o = runZov(args, c.terminal);
    ASSERT_EQ(o.code, 0) << c.name << ": " << o.err;
    const bool line = o.err.find("zov run: step ") != std::string::npos;
    EXPECT_EQ(line, c.expectLine) << c.name << ": " << o.err;
    if (c.expectLine) {
      EXPECT_NE(o.err.find(" of 2000, "), std::string::npos) << o.err;
      EXPECT_NE(o.err.find(" s of game time, "), std::string::npos) << o.err;
      EXPECT_NE(o.err.find(" steps/s, "), std::string::npos) << o.err;
      EXPECT_NE(o.err.find(" left"), std::string::npos) << o.err;
      // The line is erased at the end, so the shell prompt starts on a clean line.
      EXPECT_EQ(o.err.substr(o.err.size() - 4), "\r\033[K") << o.err;
    }
    EXPECT_EQ(o.err.find('\r') != std::string::npos, c.expectLine) << c.name;
  }
}

TEST(ZovProcess, VersionAndUsageOfEachCommand) {
  struct Case {
    std::vector<std::string> args;
    const char* startsWith;
    int code;
  };
  const Case cases[] = {
      {{"--version"}, "zov ", 0},
      {{"--help"}, "zov: a physics VR sandbox", 0},
      {{"run", "--help"}, "usage: zov run ", 0},
      {{"run", "-h"}, "usage: zov run ", 0},
      {{"play", "--help"}, "usage: zov play ", 0},
      {{"save", "show", "--help"}, "usage: zov save show <file>", 0},
      {{"save", "write", "--help"}, "usage: zov save write <file>", 0},
  };
  for (const Case& c : cases) {
    const Outcome o = runZov(c.args, false);
    EXPECT_EQ(o.code, c.code) << c.args[0];
    EXPECT_EQ(o.out.rfind(c.startsWith, 0), 0u) << o.out;
    EXPECT_TRUE(o.err.empty()) << o.err;
  }
  const Outcome none = runZov({}, false);
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.err.find("usage: zov <command>"), std::string::npos) << none.err;
  const Outcome bad = runZov({"fly"}, false);
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("unknown command \"fly\""), std::string::npos) << bad.err;
}

TEST(ZovProcess, ScreenshotWithoutADisplayPrintsNothingSpurious) {
  const testsupport::TempDir dir = scratch("screenshot");
  const fs::path png = dir / "last.png";
  const Outcome o = runZov({"run", "--scene", "0", "--steps", "2", "--quiet", "--screenshot", png.string(), "--data-dir",
                            (dir / "data").string()},
                           false, {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
                           // Sanitizer builds: the GL driver's own leaks are reported after it is
                           // unloaded, unnamed, so the driver suppressions cannot match them; the
                           // render tests check our GL code for leaks in-process.
                           {"LSAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_GT(fs::file_size(png), 0u);
}

// A headless run loads none of the viewer's shared libraries (window, GL, X11, sound, XR): the
// dynamic loader lists every file it opens, and none of those may be among them. The commands
// that need them still work through the viewer build beside zov.
TEST(ZovProcess, AHeadlessRunLoadsNoViewerLibraries) {
  const testsupport::TempDir dir = scratch("headless_libs");
  const Outcome o = runZov({"run", "--scene", "0", "--steps", "3", "--quiet", "--data-dir", (dir / "data").string()},
                           false, {}, {"LD_DEBUG=files"});
  ASSERT_EQ(o.code, 0) << o.err;
  ASSERT_NE(o.err.find("file=libc.so"), std::string::npos) << "the loader's trace is on stderr";
  for (const char* lib : {"libSDL2", "libX11", "libGL", "libOpenGL", "libEGL", "libopenal", "libopenxr", "libasound",
                          "libpulse", "libwayland"})
    EXPECT_EQ(o.err.find(lib), std::string::npos) << lib << " loaded by a headless run";

  const Outcome play = runZov({"play", "--scene", "0", "--data-dir", (dir / "data").string()}, false,
                              {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(play.code, 2);
  EXPECT_NE(play.err.find("zov play: no display found"), std::string::npos) << "handed to the viewer build: " << play.err;
}

// `zov play --xr` on a machine without an OpenXR runtime: one line saying what is missing and
// how to get it, exit 2, before any window opens (so also without a display).
TEST(ZovProcess, PlayXrWithoutARuntimeSaysSoInOneLine) {
  if (fs::exists("/etc/openxr/1/active_runtime.json")) GTEST_SKIP() << "this machine has a system OpenXR runtime";
  const testsupport::TempDir dir = scratch("xr_missing");
  const Outcome o = runZov({"play", "--xr", "--scene", "0", "--data-dir", (dir / "data").string()}, false,
                           {"XR_RUNTIME_JSON", "DISPLAY", "WAYLAND_DISPLAY"},
                           {"XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_CONFIG_DIRS=" + (dir / "etc").string()});
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.err.find("zov play: --xr: no OpenXR runtime is installed"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("install"), std::string::npos);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_EQ(o.out, "");
}
