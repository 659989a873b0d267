// zov: the game's command line. `zov --help` lists the commands.
#include "app/RunCommand.h"
#include "app/ViewerCommand.h"
#include "game/SaveCommand.h"

#include <unistd.h>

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
    "  play    opens the desktop viewer with a simulated headset (needs a display)\n"
    "  save    shows or writes a save file (zov save show <file>, zov save write <file> <json>)\n"
    "\n"
    "  zov <command> --help   that command's options\n"
    "  zov --version          the version\n"
    "  zov --help             this text\n";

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
  if (cmd == "run")
    return zovapp::runCommand(rest, std::cout, std::cerr,
                              [](engine::World& w, bool overview, const std::string& png, int width, int height,
                                 std::string& error) {
                                return zovapp::renderScreenshotFrom(
                                    w, overview ? zovapp::ScreenshotView::Overview : zovapp::ScreenshotView::Head, png,
                                    width, height, error);
                              },
                              isatty(STDERR_FILENO) == 1);
  if (cmd == "play") return zovapp::playCommand(rest, std::cout, std::cerr);
  if (cmd == "save") return runSaveCommand(rest, std::cin, std::cout, std::cerr);
  std::cerr << "zov: unknown command \"" << cmd << "\" (see zov --help)\n";
  return 2;
}
