/*
 * Renders a world to a PNG off-screen, and runs the interactive session from its arguments to its
 * exit code. playCommand() checks runtime, display and output paths first, then builds the device,
 * hands it to the world, loads the scene and lets the viewer run the loop. The device may be
 * wrapped in a recorder, and with a headset it is swapped inside a viewer callback; plain pointers
 * to device and recorder stay behind after ownership has moved on. Recording and report are
 * written only after the loop has ended without error.
 */
#include "app/ViewerCommand.h"

#include "app/GameSetup.h"
#include "app/OptionTable.h"
#include "app/Report.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/OpenALBackend.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/GlxContext.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Viewer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/World.h"
#include "engine/xr/DesktopXRDevice.h"
#include "engine/xr/OpenXRDevice.h"
#include "engine/xr/XRSystem.h"
#include "engine/xr/RecordingXRDevice.h"
#include "interaction/ZovGrabInteractable.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace zovapp {

namespace {

// Held objects are drawn highlighted: the grabbable on the object or above it is selected.
bool isHeld(const engine::GameObject& g) {
  const auto* grab = g.getComponentInParent<ZovGrabInteractable>();
  return grab && grab->isSelected;
}

}  // namespace

// Nothing is written when rendering fails, since the PNG step runs only on a finished image;
// either step leaves its message in error.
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
  std::string scene, contentDir, dataDir, exitShot, record, report;
  int64_t frames = 0;
  uint64_t seed = 1;
  bool xr = false;
};

// The table is tied to the fields of o and fills them when parse() runs, so o must outlive it.
// Options that are not given keep the defaults above, and for the text options an empty string
// means not given.
OptionTable playOptions(PlayOptions& o) {
  OptionTable t("zov play", "[options]",
                "Opens the desktop viewer with a simulated headset (needs a display; the key card on\n"
                "screen lists the controls). Close the window or press F10 to quit.");
  t.text("scene", "<index|file>", o.scene, "build index in content/scenes.json, or a scene file (default: the list's first\n"
         "scene, \"first\" in content/scenes.json)");
  t.text("content", "DIR", o.contentDir, "content folder (default: $ZOV_CONTENT_DIR, or the one shipped)");
  t.text("data-dir", "DIR", o.dataDir, "folder of the save file (wins over $ZOV_DATA_DIR)");
  t.integer("seed", "N", o.seed, 0, UINT64_MAX, "seed of the game's random draws (default 1)");
  // The upper limit fits the int that playCommand() casts the value to, so the cast cannot lose
  // anything.
  t.integer("frames", "N", o.frames, 0, INT32_MAX, "quit after N frames (default 0: run until closed)");
  t.text("exit-screenshot", "out.png", o.exitShot, "save the last window frame, panels included");
  t.text("record", "timeline.json", o.record,
         "write the session's input as a timeline with its frame times; `zov run --script`\n"
         "replays it to the same end state");
  t.text("report", "out.json", o.report, "write the run report (as `zov run --report`) when the viewer closes");
  t.flag("xr", o.xr,
         "play in a headset through the system's OpenXR runtime (the window mirrors the left\n"
         "eye; the game pauses while the headset is off); exits 2 when no runtime is installed");
  return t;
}

// The build index of the scene list's first scene as a --scene argument ("0" when the list
// cannot be read: loading then reports the list's own error).
std::string firstSceneArgument(const std::string& contentDir) {
  const std::filesystem::path content = contentDir.empty() ? findContentDir() : std::filesystem::path(contentDir);
  std::vector<std::string> scenes;
  std::string error;
  int first = 0;
  // Set back on failure so the result does not depend on what the failed read left in first.
  if (!engine::SceneManager::readSceneList(content / "scenes.json", scenes, error, &first)) first = 0;
  return std::to_string(first);
}

}  // namespace

int playCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const PlayFrameHook& onFrame) {
  PlayOptions o;
  const OptionTable table = playOptions(o);
  std::string parseError;
  switch (table.parse(args, parseError)) {
    case OptionTable::Result::Help: out << table.usage(); return 0;
    case OptionTable::Result::Error: err << "zov play: " << parseError << "\n"; return 2;
    case OptionTable::Result::Ok: break;
  }
  const std::string& contentDir = o.contentDir;
  // Without --scene the game opens on the scene list's first scene.
  const std::string scene = o.scene.empty() ? firstSceneArgument(contentDir) : o.scene;
  const std::string& dataDir = o.dataDir;
  const std::string& exitShot = o.exitShot;
  const int64_t frames = o.frames;
  const uint64_t seed = o.seed;

  std::string reason;
  if (o.xr && !engine::openXRRuntimeDeclared(reason)) {
    err << "zov play: --xr: " << reason << "\n";
    return 2;
  }
  if (!engine::displayAvailable(reason)) {
    err << "zov play: " << reason << "; run headless with `zov run --scene " << scene << "` instead\n";
    return 2;
  }

  // Outputs are checked before the session, so a long session is not lost to a bad path.
  std::string error;
  // The pointers serve as identity too: comparing with &o.record picks the option name for the
  // message.
  for (const std::string* path : {&o.record, &o.report}) {
    bool created = false;
    if (!path->empty() && !probeWritable(*path, created, error)) {
      err << "zov play: --" << (path == &o.record ? "record " : "report ") << error << "\n";
      return 2;
    }
  }

  auto desktopDevice = std::make_unique<engine::DesktopXRDevice>();
  // Ownership moves on into the recorder or the world, so a plain pointer is kept for the viewer
  // and the frame hook. It holds only while this device is installed: with --xr the headset takes
  // its place, which is why both uses of it are left out then.
  engine::DesktopXRDevice* desktop = desktopDevice.get();
  std::unique_ptr<engine::XRDevice> device = std::move(desktopDevice);
  engine::RecordingXRDevice* recorder = nullptr;
  if (!o.record.empty() && !o.xr) {  // with --xr the recorder wraps the headset once it is open
    auto r = std::make_unique<engine::RecordingXRDevice>(std::move(device));
    // Kept for save() after the session; by then the recorder itself has been handed over as the
    // world's device.
    recorder = r.get();
    device = std::move(r);
  }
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
  // Skipped when the registry already knows them, and done before the scene is loaded, whose
  // objects may carry such components.
  if (assets && !assets->registry().has("Renderer")) engine::registerRenderComponents(assets->registry());

  std::filesystem::path saveDir;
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

  // With --xr the desktop device stands in until the window's GL context exists; then the
  // headset replaces it, and the mouse and keys no longer steer the player.
  engine::Viewer viewer(world, o.xr ? nullptr : desktop);
  viewer.highlighted = isHeld;
  engine::ViewerOptions vo;
  engine::OpenXRDevice* headset = nullptr;
  if (o.xr) {
    // Needs the window's GL context to be current, as the headset is opened on its GLX objects.
    // Returning false with e set reports that no headset could be opened. The plain headset
    // pointer is taken before the device is moved into the recorder or the XR system; holdWorld
    // and the headset callback use it unchecked, so they may run only after this one has
    // succeeded.
    vo.onContext = [&](std::string& e) {
      engine::GlxObjects glx;
      if (!engine::currentGlxObjects(glx, e)) return false;
      auto d = engine::OpenXRDevice::create(
          engine::OpenXRGraphics{glx.display, glx.visualId, glx.fbConfig, glx.drawable, glx.context}, e);
      if (!d) return false;
      headset = d.get();
      std::unique_ptr<engine::XRDevice> dev = std::move(d);
      if (!o.record.empty()) {
        auto r = std::make_unique<engine::RecordingXRDevice>(std::move(dev));
        recorder = r.get();
        dev = std::move(r);
      }
      engine::XRSystem::get(world)->setDevice(std::move(dev));
      return true;
    };
    vo.holdWorld = [&] { return !headset->focused(); };
    vo.headset = [&](const engine::ViewerOptions::EyeDrawer& drawEye, engine::Camera& window, bool& mirror) {
      // While the world holds no frame samples the device: its events still need reading.
      if (!headset->focused()) headset->update(world.time().realtimeSinceStartup());
      // Passes the exit request on to the viewer before any eye is drawn.
      if (headset->exitRequested()) return false;
      // Looked up every frame, because a scene change replaces the rig and a kept pointer would
      // dangle.
      const engine::GameObject* rig = world.scene().findWithTag("Player");
      headset->renderFrame([&](int eye, const engine::OpenXREye& e) {
        engine::Camera cam;
        // Eye poses are relative to the rig: with an unturned, unscaled rig at (2, 0, 1), an eye
        // at (0, 1.6, 0) stands at (2, 1.6, 1) in the world. Without a rig the pose is taken as a
        // world pose.
        cam.position = rig ? rig->transform().transformPoint(e.pose.position) : e.pose.position;
        cam.rotation = rig ? rig->transform().rotation() * e.pose.rotation : e.pose.rotation;
        // OpenXR's left is the game's left too (the mirror is along z), so the angles carry over.
        cam.tanLeft = std::tan(e.angleLeft);
        // Each edge has its own angle, so the view may be lopsided; the tangent is the edge's
        // offset at distance 1, for example 1.0 at 45 degrees.
        cam.tanRight = std::tan(e.angleRight);
        cam.tanUp = std::tan(e.angleUp);
        cam.tanDown = std::tan(e.angleDown);
        drawEye(cam, e.glTexture, e.width, e.height);
        if (eye == 0) {
          window = cam;
          mirror = true;
        }
      });
      return true;
    };
  }
  vo.title = "Zov";
  vo.maxFrames = static_cast<int>(frames);
  vo.exitScreenshot = exitShot;
  if (onFrame && !o.xr) vo.onFrame = [&](int frame) { onFrame(frame, world, *desktop); };
  out << "zov play: the viewer is open; close its window or press F10 to quit\n" << std::flush;
  // A failed run returns at once, so neither the recording nor the report is written.
  if (!viewer.run(vo, error)) {
    err << "zov play: " << error << "; run headless with `zov run --scene " << scene << "` instead\n";
    return 2;
  }
  // From here on failures are collected instead of returned: a recording that cannot be saved
  // still lets the report be written.
  int status = 0;
  if (recorder) {
    if (recorder->save(o.record, error)) {
      out << "zov play: recorded " << recorder->frames() << " frames into " << o.record << "\n";
    } else {
      err << "zov play: " << error << "\n";
      status = 2;
    }
  }
  if (!o.report.empty()) {
    std::ofstream f(o.report, std::ios::binary | std::ios::trunc);
    f << buildReport(world, static_cast<long>(world.time().frameCount()));
    if (!f) {
      err << "zov play: cannot write report \"" << o.report << "\"\n";
      status = 2;
    }
  }
  // Failed saves give 1, but do not hide a 2 from a recording or report that could not be written;
  // the message is printed in both cases.
  if (const int failed = engine::Application::get(world)->persistentWriteFailures(); failed > 0) {
    err << "zov play: " << failed << (failed == 1 ? " save" : " saves") << " failed during the session (see the log)\n";
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace zovapp
