// zov: the game's command line. `zov --help` lists the commands.
#include "app/RunCommand.h"
#include "app/ViewerCommand.h"
#include "game/SaveCommand.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kHelp =
    "zov: a physics VR sandbox\n"
    "\n"
    "usage:\n"
    "  zov run --scene <index|file> [--steps N] [--script timeline.json] [--report out.json]\n"
    "          [--fps N] [--seed N] [--data-dir DIR] [--content DIR] [--screenshot out.png]\n"
    "          [--view head|overview] [--report-fields Type[,Type...]] [--quiet]\n"
    "      Runs a scene headless with a fixed frame time (1/fps s, default 90 fps) for N frames\n"
    "      (default: the script's length plus half a second, or one second), driving the XR\n"
    "      device from the timeline, and writes the JSON report and a picture of the last frame.\n"
    "      --report-fields adds every field (settings and state) of the components of those\n"
    "      types to the report, listing objects without a rigid body that carry one too.\n"
    "  zov save show <file>\n"
    "      Prints a save file (container.zov) as JSON.\n"
    "  zov save write <file> <json-file | ->\n"
    "      Writes a save file from that JSON (\"-\" reads standard input).\n"
    "  zov play [--scene <index|file>] [--content DIR] [--data-dir DIR] [--seed N]\n"
    "      Opens the desktop viewer with a simulated headset (needs a display; the key card\n"
    "      on screen lists the controls). --frames N --exit-screenshot out.png quits after N\n"
    "      frames and saves the last window frame.\n"
    "  zov --help\n"
    "      This text.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kHelp;
    return args.empty() ? 2 : 0;
  }
  const std::string cmd = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (cmd == "run")
    return zovapp::runCommand(rest, std::cout, std::cerr,
                              [](engine::World& w, bool overview, const std::string& png, int width, int height,
                                 std::string& error) {
                                return zovapp::renderScreenshotFrom(
                                    w, overview ? zovapp::ScreenshotView::Overview : zovapp::ScreenshotView::Head, png,
                                    width, height, error);
                              });
  if (cmd == "play") return zovapp::playCommand(rest, std::cout, std::cerr);
  if (cmd == "save") return runSaveCommand(rest, std::cin, std::cout, std::cerr);
  std::cerr << "zov: unknown command \"" << cmd << "\" (see zov --help)\n";
  return 2;
}
