#pragma once
// `zov run`: loads a scene, drives it headless with a fixed frame time, prints the log as it
// goes and optionally writes the report.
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

// args: what follows "run". Returns the process exit code (0 ok, 2 usage or load error).
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const ScreenshotFn& screenshot = nullptr);

}  // namespace zovapp
