#pragma once
// `zov play` (the desktop viewer with a simulated headset) and the off-screen screenshot that
// `zov run --screenshot` takes of the last frame.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class World;
class DesktopXRDevice;
}

namespace zovapp {

// args: what follows "play": [--scene <index|file>] [--content DIR] [--data-dir DIR] [--seed N]
// [--frames N] [--exit-screenshot out.png] (quit after N frames; save the last window frame,
// panels included) [--record timeline.json] (the session's input with its frame times)
// [--report out.json] (the run report at the end) [--xr] (a headset through the system's
// OpenXR runtime; one line and 2 when none is installed). onFrame, when set, is called at the start of
// every viewer frame with the world and the desktop device (tests queue input there). Returns the exit code: 0 after the window closed, 2 on a usage or load error or
// when there is no display (one line on err pointing to `zov run`).
using PlayFrameHook = std::function<void(int frame, engine::World& world, engine::DesktopXRDevice& device)>;
int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const PlayFrameHook& onFrame = nullptr);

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
