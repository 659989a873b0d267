#include "app/ViewerCommand.h"

#include "app/GameSetup.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/OpenALBackend.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Viewer.h"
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

int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string scene = "0", contentDir, dataDir, exitShot;
  long frames = 0, seed = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--scene" && value(scene)) continue;
    if (a == "--content" && value(contentDir)) continue;
    if (a == "--data-dir" && value(dataDir)) continue;
    if (a == "--frames" && value(v) && parseWholeNumber(v, frames) && frames >= 0) continue;
    if (a == "--exit-screenshot" && value(exitShot)) continue;
    if (a == "--seed" && value(v) && parseWholeNumber(v, seed) && seed >= 0) continue;
    err << "zov play: bad or incomplete option \"" << a << "\" (see zov --help)\n";
    return 2;
  }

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
  options.seed = static_cast<uint64_t>(seed);
  options.device = std::move(device);
  setUpGameWorld(world, std::move(options));
  // Sound is heard only in the viewer; without a device the game runs silently (one log line).
  if (engine::AudioSystem* audio = world.system<engine::AudioSystem>())
    audio->setBackend(engine::openOpenALBackend(world.log()));
  engine::Assets* assets = engine::Assets::get(world);
  if (assets && !assets->registry().has("Renderer")) engine::registerRenderComponents(assets->registry());

  const bool loaded = loadSceneArgument(world, scene);
  if (!loaded) {
    err << "zov play: cannot load scene \"" << scene << "\"\n";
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
  std::string error;
  if (!viewer.run(vo, error)) {
    err << "zov play: " << error << "; run headless with `zov run --scene " << scene << "` instead\n";
    return 2;
  }
  return 0;
}

}  // namespace zovapp
