// zov: the game's command line. `zov --help` lists the commands.
//
// Built twice: `zov` is headless (no SDL, GL, X11 or XR loader in its process, so a headless run
// starts without them) and hands the commands that need a window or GL (`play`, `run
// --screenshot`) to `zov-viewer` beside it, the same program with the viewer built in, by
// replacing itself with it (same arguments, same outputs, its exit code).
#include "app/RunCommand.h"
#include "game/SaveCommand.h"
#ifdef ZOV_VIEWER
#include "app/ViewerCommand.h"
#endif

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kHelp =
    "zov: a physics VR sandbox\n"
    "\n"
    "usage: zov <command> [options]\n"
    "\n"
    "commands:\n"
    "  run     runs a scene headless from a timeline and writes a report\n"
    "          (zov run --scene 0 --script content/timelines/demo.json --report out.json);\n"
    "          --report-fields Type,... adds those components' fields to it\n"
    "  play    opens the desktop viewer with a simulated headset (needs a display), on the\n"
    "          game's first scene (the hub) unless --scene names another\n"
    "  save    shows or writes a save file (zov save show <file>, zov save write <file> <json>)\n"
    "\n"
    "  zov <command> --help   that command's options\n"
    "  zov --version          the version\n"
    "  zov --help             this text\n";

#ifndef ZOV_VIEWER
// Whether the command needs the viewer build: it opens a window or renders with GL.
bool needsViewer(const std::vector<std::string>& args) {
  if (args[0] == "play") return true;
  if (args[0] != "run") return false;
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--screenshot" || args[i].rfind("--screenshot=", 0) == 0) return true;
  return false;
}

// Replaces this process with zov-viewer from this executable's folder; returns only on failure.
int execViewer(char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path viewer = ec ? std::filesystem::path() : self.parent_path() / "zov-viewer";
  if (!viewer.empty()) {
    const std::string path = viewer.string();
    argv[0] = const_cast<char*>(path.c_str());
    ::execv(path.c_str(), argv);
  }
  std::cerr << "zov: this command needs the viewer, but " << (viewer.empty() ? "zov-viewer" : viewer.string())
            << " could not be started (" << std::strerror(ec ? ec.value() : errno)
            << "); build it with `cmake --build --preset release --target zov-viewer`\n";
  return 2;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? std::cerr : std::cout) << kHelp;
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    std::cout << "zov " << ZOV_VERSION << "\n";
    return 0;
  }
  const std::string cmd = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
#ifdef ZOV_VIEWER
  const zovapp::ScreenshotFn screenshot = [](engine::World& w, bool overview, const std::string& png, int width,
                                             int height, std::string& error) {
    return zovapp::renderScreenshotFrom(w, overview ? zovapp::ScreenshotView::Overview : zovapp::ScreenshotView::Head,
                                        png, width, height, error);
  };
  if (cmd == "play") return zovapp::playCommand(rest, std::cout, std::cerr);
#else
  const bool help = std::find(rest.begin(), rest.end(), "--help") != rest.end();
  if (!help && needsViewer(args)) return execViewer(argv);
  const zovapp::ScreenshotFn screenshot = nullptr;  // runs with --screenshot went to the viewer build
  if (cmd == "play") return execViewer(argv);
#endif
  if (cmd == "run") return zovapp::runCommand(rest, std::cout, std::cerr, screenshot, isatty(STDERR_FILENO) == 1);
  if (cmd == "save") return runSaveCommand(rest, std::cin, std::cout, std::cerr);
  std::cerr << "zov: unknown command \"" << cmd << "\" (see zov --help)\n";
  return 2;
}
