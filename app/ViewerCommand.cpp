#include "app/ViewerCommand.h"

#include "app/GameSetup.h"
#include "app/OptionTable.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/OpenALBackend.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Viewer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/World.h"
#include "engine/xr/DesktopXRDevice.h"
#include "interaction/ZovGrabInteractable.h"

#include <charconv>
#include <filesystem>
#include <ostream>

namespace zovapp {

namespace {

// Held objects are drawn highlighted: the grabbable on the object or above it is selected.
bool isHeld(const engine::GameObject& g) {
  const auto* grab = g.getComponentInParent<ZovGrabInteractable>();
  return grab && grab->isSelected;
}

}  // namespace

bool renderScreenshotFrom(engine::World& world, ScreenshotView view, const std::string& pngPath, int width,
                          int height, std::string& error) {
  engine::Image image;
  engine::DrawOptions options;
  options.highlighted = isHeld;
  const engine::Camera camera = view == ScreenshotView::Head ? engine::screenshotCamera(world) : engine::overviewCamera();
  if (!engine::renderWorldImage(world, camera, width, height, image, error, options)) return false;
  return engine::writePng(pngPath, image, error);
}

bool renderScreenshot(engine::World& world, const std::string& pngPath, int width, int height, std::string& error) {
  return renderScreenshotFrom(world, ScreenshotView::Head, pngPath, width, height, error);
}

namespace {

struct PlayOptions {
  std::string scene = "0", contentDir, dataDir, exitShot;
  int64_t frames = 0;
  uint64_t seed = 1;
};

OptionTable playOptions(PlayOptions& o) {
  OptionTable t("zov play", "[options]",
                "Opens the desktop viewer with a simulated headset (needs a display; the key card on\n"
                "screen lists the controls). Close the window or press F10 to quit.");
  t.text("scene", "<index|file>", o.scene, "build index in content/scenes.json, or a scene file (default 0)");
  t.text("content", "DIR", o.contentDir, "content folder (default: $ZOV_CONTENT_DIR, or the one shipped)");
  t.text("data-dir", "DIR", o.dataDir, "folder of the save file (wins over $ZOV_DATA_DIR)");
  t.integer("seed", "N", o.seed, 0, UINT64_MAX, "seed of the game's random draws (default 1)");
  t.integer("frames", "N", o.frames, 0, INT32_MAX, "quit after N frames (default 0: run until closed)");
  t.text("exit-screenshot", "out.png", o.exitShot, "save the last window frame, panels included");
  return t;
}

}  // namespace

int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PlayOptions o;
  const OptionTable table = playOptions(o);
  std::string parseError;
  switch (table.parse(args, parseError)) {
    case OptionTable::Result::Help: out << table.usage(); return 0;
    case OptionTable::Result::Error: err << "zov play: " << parseError << "\n"; return 2;
    case OptionTable::Result::Ok: break;
  }
  const std::string& scene = o.scene;
  const std::string& contentDir = o.contentDir;
  const std::string& dataDir = o.dataDir;
  const std::string& exitShot = o.exitShot;
  const int64_t frames = o.frames;
  const uint64_t seed = o.seed;

  std::string reason;
  if (!engine::displayAvailable(reason)) {
    err << "zov play: " << reason << "; run headless with `zov run --scene " << scene << "` instead\n";
    return 2;
  }

  auto device = std::make_unique<engine::DesktopXRDevice>();
  engine::DesktopXRDevice* desktop = device.get();
  engine::World world;
  printLogTo(world, out, err);
  GameSetupOptions options;
  options.contentDir = contentDir;
  options.dataDir = dataDir;
  options.seed = seed;
  options.device = std::move(device);
  setUpGameWorld(world, std::move(options));
  // Sound is heard only in the viewer; without a device the game runs silently (one log line).
  if (engine::AudioSystem* audio = world.system<engine::AudioSystem>())
    audio->setBackend(engine::openOpenALBackend(world.log()));
  engine::Assets* assets = engine::Assets::get(world);
  if (assets && !assets->registry().has("Renderer")) engine::registerRenderComponents(assets->registry());

  std::filesystem::path saveDir;
  std::string error;
  if (!usableDataFolder(world, saveDir, error)) {
    err << "zov play: " << error << " (the game keeps its save there; pass --data-dir DIR)\n";
    return 2;
  }
  if (!loadSceneArgument(world, scene, error)) {
    err << "zov play: " << error << "\n";
    return 2;
  }
  // A scene made for playing may leave the player out; the viewer brings the standard rig.
  if (assets && !world.scene().findWithTag("Player") && !assets->resolve("templates/PlayerRig.json").empty() &&
      std::filesystem::exists(assets->resolve("templates/PlayerRig.json")))
    if (engine::GameObject* rig = assets->templateObject("PlayerRig")) engine::instantiate(*rig);

  engine::Viewer viewer(world, desktop);
  viewer.highlighted = isHeld;
  engine::ViewerOptions vo;
  vo.title = "Zov";
  vo.maxFrames = static_cast<int>(frames);
  vo.exitScreenshot = exitShot;
  out << "zov play: the viewer is open; close its window or press F10 to quit\n" << std::flush;
  if (!viewer.run(vo, error)) {
    err << "zov play: " << error << "; run headless with `zov run --scene " << scene << "` instead\n";
    return 2;
  }
  if (const int failed = engine::Application::get(world)->persistentWriteFailures(); failed > 0) {
    err << "zov play: " << failed << (failed == 1 ? " save" : " saves") << " failed during the session (see the log)\n";
    return 1;
  }
  return 0;
}

}  // namespace zovapp
