#pragma once
// `zov run`: loads a scene, drives it headless with a fixed frame time, prints the log as it
// goes and optionally writes the report.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace zovapp {

// Renders the world's current frame into a PNG, from the head or from above the whole scene
// (overview). The viewer provides it; builds without one pass none and `--screenshot` is then
// an error.
using ScreenshotFn = std::function<bool(engine::World&, bool overview, const std::string& png, int width, int height,
                                        std::string& error)>;

// Largest --steps (about 13 days of game time at 90 fps).
constexpr int64_t kMaxRunSteps = 100000000;
// Without --steps a run follows its timeline, but for at most this much game time (s).
constexpr double kDefaultRunSeconds = 3600.0;

// args: what follows "run". Returns the process exit code (0 ok, 2 usage, load or output
// error; --help prints the usage to out and returns 0). errIsTerminal: err is a terminal, so a
// long run draws a progress line there (unless --quiet).
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const ScreenshotFn& screenshot = nullptr, bool errIsTerminal = false);
// The usage text `zov run --help` prints.
std::string runUsage();

}  // namespace zovapp
