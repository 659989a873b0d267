#pragma once
// `zov play` (the desktop viewer with a simulated headset) and the off-screen screenshot that
// `zov run --screenshot` takes of the last frame.
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace zovapp {

// args: what follows "play": [--scene <index|file>] [--content DIR] [--data-dir DIR] [--seed N]
// [--frames N] [--exit-screenshot out.png] (quit after N frames; save the last window frame,
// panels included). Returns the exit code: 0 after the window closed, 2 on a usage or load error or
// when there is no display (one line on err pointing to `zov run`).
int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Renders world as seen from its head (the object tagged "MainCamera"; an overview without
// one) into a width x height PNG file, off-screen: works under Xvfb and with no display at
// all. False with error set on failure (no GL 3.3 context, bad size, unwritable file).
bool renderScreenshot(engine::World& world, const std::string& pngPath, int width, int height, std::string& error);

// Where the screenshot looks from: the head as above, or the overview of the room whatever the
// scene holds (the README picture). A separate name keeps renderScreenshot a single function
// that converts to a callback.
enum class ScreenshotView { Head, Overview };
bool renderScreenshotFrom(engine::World& world, ScreenshotView view, const std::string& pngPath, int width,
                          int height, std::string& error);

}  // namespace zovapp
