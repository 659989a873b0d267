// `zov play` without a display, the viewer loop under Xvfb, and the screenshot of a loaded
// test room taken off-screen.
#include "DisplayFixture.h"

#include "app/GameSetup.h"
#include "app/ViewerCommand.h"
#include "engine/assets/SceneManager.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/GameObject.h"
#include "engine/runtime/World.h"

#include "tests/engine/xr/runtime/TestXRRuntime.h"

#include <dlfcn.h>
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Holds one environment variable's state for the length of a scope. The guard changes nothing
// itself: a test builds it first, then calls setenv or unsetenv, and the destructor undoes that.
// Tests in one binary share the process environment, so without it a cleared DISPLAY would still
// be missing for the tests that follow.
struct EnvGuard {
  std::string name, saved;
  bool had = false;
  explicit EnvGuard(const char* n) : name(n) {
    if (const char* v = std::getenv(n)) {
      had = true;
      // Copied into a string because the pointer from getenv may stop being valid once the
      // variable is changed.
      saved = v;
    }
  }
  // A variable that was unset is removed again rather than set to an empty string; `had` is what
  // tells those two cases apart.
  ~EnvGuard() {
    if (had)
      setenv(name.c_str(), saved.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(PlayCommand, WithoutADisplaySaysSoInOneLineAndPointsToRun) {
  EnvGuard d("DISPLAY"), w("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::ostringstream out, err;
  EXPECT_EQ(zovapp::playCommand({"--scene", "0"}, out, err), 2);
  const std::string text = err.str();
  // Exactly one newline means the reason and the suggested command share a single line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("no display"), std::string::npos) << text;
  EXPECT_NE(text.find("zov run --scene 0"), std::string::npos) << text;
}

TEST(PlayCommand, WithoutASceneItOpensTheListsFirstScene) {
  // content/scenes.json names the hub (build index 8) as the game's first scene.
  {
    // The inner scope matters: both guards restore the display variables at its end, before the
    // second half asks for a display.
    EnvGuard d("DISPLAY"), w("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::ostringstream out, err;
    EXPECT_EQ(zovapp::playCommand({}, out, err), 2);
    EXPECT_NE(err.str().find("zov run --scene 8"), std::string::npos) << err.str();
  }
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  const testsupport::TempDir data("play_first");
  // Stays -1 if the frame callback never runs, so a viewer that opens and draws nothing cannot
  // pass as scene 8.
  int opened = -1;
  std::ostringstream out, err;
  EXPECT_EQ(zovapp::playCommand({"--frames", "3", "--data-dir", data.string()}, out, err,
                                [&](int, engine::World& world, engine::DesktopXRDevice&) {
                                  opened = engine::SceneManager::get(world)->activeSceneIndex();
                                }),
            0)
      << err.str();
  EXPECT_EQ(opened, 8);
}

TEST(PlayCommand, BadOptionsAreUsageErrors) {
  std::ostringstream out, err;
  // Three separate mistakes, each expected to give 2: a negative count, an option without its
  // value, and an unknown option.
  EXPECT_EQ(zovapp::playCommand({"--frames", "-3"}, out, err), 2);
  EXPECT_EQ(zovapp::playCommand({"--scene"}, out, err), 2);
  EXPECT_EQ(zovapp::playCommand({"--bogus"}, out, err), 2);
}

TEST(PlayCommand, RunsTheViewerForAFewFramesUnderXvfb) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  std::ostringstream out, err;
  EXPECT_EQ(zovapp::playCommand({"--scene", "0", "--frames", "5"}, out, err), 0) << err.str();
}

// `zov play --xr` against the test-only OpenXR runtime under Xvfb: the session starts on the
// viewer's own GLX context, frames are submitted with both eyes, and closing the viewer ends it.
TEST(PlayCommand, PlaysInTheTestHeadsetUnderXvfb) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  // The dynamic loader maps a library once per process, so if the runtime manifest names this same
  // file, the function looked up here reads the counters the session updates. The handle is not
  // closed, which keeps the function pointer valid after the viewer has ended.
  void* lib = dlopen(ZOV_TEST_XR_RUNTIME_LIB, RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto stats = reinterpret_cast<void (*)(ZovTestXRStats*)>(dlsym(lib, "zovtest_xr_stats"));
  ASSERT_NE(stats, nullptr);
  EnvGuard runtimeJson("XR_RUNTIME_JSON");
  // Must be set before the play command, because the OpenXR loader reads this variable to choose
  // its runtime.
  setenv("XR_RUNTIME_JSON", ZOV_TEST_XR_RUNTIME_JSON, 1);
  const testsupport::TempDir dir("play_xr");
  std::ostringstream out, err;
  EXPECT_EQ(zovapp::playCommand({"--xr", "--scene", "0", "--frames", "30", "--data-dir", (dir / "data").string()}, out, err),
            0)
      << err.str();
  ZovTestXRStats s{};
  stats(&s);
  EXPECT_EQ(s.sessionsBegun, 1);
  // Of the 30 viewer frames, at least 21 must end an XR frame, which leaves room for start-up and
  // shutdown. Two eye images for each of 21 frames make 42, just over the 40 asked for below; one
  // image per frame would reach only about 30.
  EXPECT_GT(s.framesEnded, 20);
  EXPECT_EQ(s.layersLastFrame, 1);
  EXPECT_GT(s.imagesReleased, 40) << "both eyes submitted every frame";
  EXPECT_EQ(s.imagesDrawn, s.imagesReleased) << "the scene drawn into every eye image";
}

TEST(Screenshot, TestRoomRendersToAPngWithoutADisplay) {
  pinGraphicsDrivers();
  EnvGuard d("DISPLAY");
  unsetenv("DISPLAY");
  const testsupport::TempDir data("shot");
  engine::World world;
  zovapp::GameSetupOptions o;
  o.dataDir = data.path();
  ASSERT_TRUE(zovapp::setUpGameWorld(world, std::move(o)));
  ASSERT_TRUE(engine::SceneManager::get(world)->loadSceneNow(0));
  for (int i = 0; i < 10; ++i) world.frame(1.0f / 90.0f);
  const fs::path file = data / "shot.png";
  std::string error;
  if (!zovapp::renderScreenshot(world, file.string(), 320, 200, error)) {
    // Only an error that mentions OpenGL or SDL counts as a machine that cannot render and skips
    // the test; any other error fails it.
    if (error.find("OpenGL") != std::string::npos || error.find("SDL") != std::string::npos)
      GTEST_SKIP() << error;
    FAIL() << error;
  }
  ASSERT_TRUE(fs::exists(file));
  EXPECT_GT(fs::file_size(file), 1000u);
  fs::remove(file);

  // The picture itself: the room's shapes, not one flat colour.
  engine::Image im;
  // Rendered a second time into memory, so the pixels can be checked without decoding the PNG.
  ASSERT_TRUE(engine::renderWorldImage(world, engine::screenshotCamera(world), 160, 100, im, error)) << error;
  std::set<uint32_t> colours;
  // Packs red, green and blue into one number, so (255, 128, 0) becomes 0xFF8000. Alpha is left
  // out: pixels that differ only there count as one colour.
  for (size_t i = 0; i + 3 < im.rgba.size(); i += 4) colours.insert(uint32_t(im.rgba[i]) << 16 | uint32_t(im.rgba[i + 1]) << 8 | im.rgba[i + 2]);
  EXPECT_GT(colours.size(), 30u);
}

TEST(Screenshot, UnwritablePathIsAnError) {
  pinGraphicsDrivers();
  engine::World world;
  std::string error;
  const bool ok = zovapp::renderScreenshot(world, "/nonexistent-dir/shot.png", 32, 32, error);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// Pixels that differ between two pictures of the same size, and their mean colour change
// (0..255, over the changed pixels).
struct PictureDiff {
  int pixels = 0;
  double meanChange = 0;
};
// A pixel's change is the largest difference among red, green and blue; alpha is ignored. Changes
// of 2 or less are dropped as noise: (10, 20, 30) against (12, 25, 30) gives 5 and counts, against
// (12, 20, 30) gives 2 and does not.
PictureDiff differences(const engine::Image& a, const engine::Image& b) {
  PictureDiff d;
  double sum = 0;
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    int change = 0;
    for (size_t k = 0; k < 3; ++k) change = std::max(change, std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k])));
    if (change > 2) {
      ++d.pixels;
      sum += change;
    }
  }
  // Identical pictures keep a mean of 0 instead of dividing by zero.
  if (d.pixels > 0) d.meanChange = sum / d.pixels;
  return d;
}

// Sets every renderer it finds to the same state and keeps no record of the earlier one, so
// switching back on also enables any that were off before.
void enableRenderers(engine::GameObject& root, bool on) {
  std::vector<engine::Renderer*> rs;
  root.getComponentsInChildren(rs, true);
  for (engine::Renderer* r : rs) r->setEnabled(on);
}

}  // namespace

// The character yard seen from 2.5 m before its middle character: the physical body is drawn
// (by its colliders), its walking twin faint over it, and the locomotion sphere at its feet.
TEST(Screenshot, CharacterYardDrawsTheBodyItsFaintTwinAndTheSphere) {
  pinGraphicsDrivers();
  EnvGuard d("DISPLAY");
  unsetenv("DISPLAY");
  const testsupport::TempDir data("yard_shot");
  engine::World world;
  zovapp::GameSetupOptions o;
  o.dataDir = data.path();
  ASSERT_TRUE(zovapp::setUpGameWorld(world, std::move(o)));
  ASSERT_TRUE(engine::SceneManager::get(world)->loadSceneNow(4));
  // Half a second of world time, 45 steps of 1/90 s, passes before the first picture.
  for (int i = 0; i < 45; ++i) world.frame(1.0f / 90.0f);
  engine::GameObject* c = world.scene().find("Characters/Character");
  ASSERT_NE(c, nullptr);
  engine::GameObject& twin = c->transform().find("animated")->gameObject();
  engine::GameObject& body = c->transform().find("physical")->gameObject();
  engine::GameObject& sphere = c->transform().find("LocoMotionSphere")->gameObject();

  engine::Camera cam;
  // The offset is along the world axes, 0.8 up and 2.5 towards negative z, and does not turn with
  // the character.
  cam.position = c->transform().position() + engine::Vec3{0, 0.8f, -2.5f};
  cam.fovY = 60.0f;
  // Returns a bool, so it records a failure with ADD_FAILURE; the ASSERT macros only work in
  // functions returning void.
  auto picture = [&](engine::Image& im) {
    std::string error;
    if (!engine::renderWorldImage(world, cam, 160, 120, im, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  };
  // All four pictures share one camera and no frame runs between them, so a difference comes from
  // the hidden part alone. Each part is shown again before the next is hidden; otherwise its
  // pixels would be counted in the next comparison too.
  engine::Image all, noTwin, noBody, noSphere;
  if (!picture(all)) return;
  enableRenderers(twin, false);
  ASSERT_TRUE(picture(noTwin));
  enableRenderers(twin, true);
  // The body and the sphere are drawn by their colliders; hidden with their objects (no step
  // runs in between, so nothing moves).
  sphere.setActive(false);
  ASSERT_TRUE(picture(noSphere));
  sphere.setActive(true);
  body.setActive(false);
  ASSERT_TRUE(picture(noBody));

  const PictureDiff twinDiff = differences(all, noTwin), bodyDiff = differences(all, noBody),
                    sphereDiff = differences(all, noSphere);
  // The pictures have 160 x 120 = 19200 pixels, so 600 is about 3 percent, 150 under 1 percent and
  // 20 about 0.1 percent.
  EXPECT_GT(bodyDiff.pixels, 600) << "the body fills a good part of the picture";
  EXPECT_GT(twinDiff.pixels, 150) << "the twin is drawn too";
  // The mean covers changed pixels only, so this compares strength and not area: if hiding the
  // body changes its pixels by 100 on average, hiding the twin must change its own by less than
  // 60.
  EXPECT_LT(twinDiff.meanChange, 0.6 * bodyDiff.meanChange) << "but faint: it changes the picture less";
  EXPECT_GT(sphereDiff.pixels, 20) << "the sphere shows at the feet";
}
