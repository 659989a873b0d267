// The viewer's window events reach the desktop device: a click into the view takes the mouse,
// keys and buttons then drive the headset, Esc frees the mouse and lets go of everything.
// Runs the real viewer under Xvfb with window events queued frame by frame; the inspector
// shows a grabbable box (every field kind through the ImGui widgets) until a scene reload
// destroys it.
#include "DisplayFixture.h"

#include "app/GameSetup.h"
#include "engine/assets/SceneManager.h"
#include "engine/render/Viewer.h"
#include "engine/runtime/World.h"
#include "engine/ui/Button.h"
#include "engine/xr/DesktopXRDevice.h"

#include <SDL2/SDL.h>
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

void pushKey(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  SDL_PushEvent(&e);
}

void pushButton(Uint8 button, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void pushMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

TEST(ViewerInput, ClickCapturesThenKeysAndButtonsDriveTheHeadsetUntilEsc) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  const testsupport::TempDir data("viewer_input");
  World world;
  auto d = std::make_unique<DesktopXRDevice>();
  DesktopXRDevice* device = d.get();
  zovapp::GameSetupOptions o;
  o.dataDir = data.path();
  o.device = std::move(d);
  ASSERT_TRUE(zovapp::setUpGameWorld(world, std::move(o)));
  ASSERT_TRUE(SceneManager::get(world)->loadSceneNow(0));

  Viewer viewer(world, device);
  ViewerOptions vo;
  vo.maxFrames = 16;
  vo.select = "Props/Box";
  bool capturedAfterClick = false, wHeld = false, gripHeld = false, turned = false;
  bool releasedAfterEsc = false, reloaded = false;
  GameObject* oldBox = nullptr;
  // A point of the 3D view clear of every panel (the window is 1280 x 800).
  const int x = 640, y = 520;
  vo.onFrame = [&](int frame) {
    switch (frame) {
      case 2:
        pushMotion(x, y, 0, 0);
        break;
      case 3:
        pushButton(SDL_BUTTON_LEFT, true, x, y);  // takes the mouse, grips nothing
        pushButton(SDL_BUTTON_LEFT, false, x, y);
        break;
      case 5:
        capturedAfterClick = viewer.mouseCaptured() && device->controls().mouse[0] == false;
        pushKey(SDL_SCANCODE_W, true);
        pushButton(SDL_BUTTON_RIGHT, true, x, y);
        pushMotion(x, y, 100, 0);
        break;
      case 7:
        wHeld = device->state().hands[0].thumbstick.y == 1.0f;
        gripHeld = device->state().hands[1].grip == 1.0f;
        turned = device->controls().yaw > 1.0f;
        pushKey(SDL_SCANCODE_ESCAPE, true);
        pushKey(SDL_SCANCODE_ESCAPE, false);
        break;
      case 9:
        releasedAfterEsc = !viewer.mouseCaptured() && !device->controls().held(DesktopKey::W) &&
                           !device->controls().mouse[2];
        // The panel's reload, with the inspector showing an object the load destroys.
        oldBox = world.scene().find("Props/Box");
        SceneManager::get(world)->loadScene(0);
        break;
      case 12:
        reloaded = world.scene().find("Props/Box") != nullptr && world.scene().find("Props/Box") != oldBox;
        break;
      default: break;
    }
  };
  std::string error;
  ASSERT_TRUE(viewer.run(vo, error)) << error;
  EXPECT_TRUE(capturedAfterClick) << "a click into the view takes the mouse";
  EXPECT_TRUE(wHeld) << "W walks on the left stick";
  EXPECT_TRUE(gripHeld) << "the right button grips the right hand";
  EXPECT_TRUE(turned) << "the captured mouse turns the head";
  EXPECT_TRUE(releasedAfterEsc) << "Esc frees the mouse and lets go";
  EXPECT_TRUE(reloaded) << "the scene reloads under the open inspector";
}

TEST(ViewerInput, TheCapturedMouseAimsWithTheViewCentreAndItsLeftButtonPressesAMenuButton) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  const testsupport::TempDir data("viewer_input");
  World world;
  auto d = std::make_unique<DesktopXRDevice>();
  DesktopXRDevice* device = d.get();
  zovapp::GameSetupOptions o;
  o.dataDir = data.path();
  o.device = std::move(d);
  ASSERT_TRUE(zovapp::setUpGameWorld(world, std::move(o)));
  ASSERT_TRUE(SceneManager::get(world)->loadSceneNow(0));
  GameObject* half = world.scene().find("TestMenu/HalfSpeed");
  ASSERT_NE(half, nullptr);
  Button* button = half->getComponent<Button>();

  Viewer viewer(world, device);
  ViewerOptions vo;
  vo.maxFrames = 16;
  bool hovered = false, pressed = false, slowedBeforeRelease = true;
  const int x = 640, y = 520;
  // The test room's "Half speed" button seen from the standing head: 82 degrees left, 24 down.
  const float perPixel = device->settings().lookDegreesPerPixel;
  vo.onFrame = [&](int frame) {
    switch (frame) {
      case 2: pushMotion(x, y, 0, 0); break;
      case 3:
        pushButton(SDL_BUTTON_LEFT, true, x, y);  // takes the mouse
        pushButton(SDL_BUTTON_LEFT, false, x, y);
        break;
      case 5: pushMotion(x, y, static_cast<int>(-82.0f / perPixel), static_cast<int>(24.0f / perPixel)); break;
      case 8:
        hovered = button->isHovered();
        pushButton(SDL_BUTTON_LEFT, true, x, y);
        break;
      case 10:
        pressed = button->isPressed();
        slowedBeforeRelease = world.time().timeScale() != 1.0f;
        pushButton(SDL_BUTTON_LEFT, false, x, y);
        break;
      default: break;
    }
  };
  std::string error;
  ASSERT_TRUE(viewer.run(vo, error)) << error;
  EXPECT_TRUE(hovered) << "the view centre rests on the button";
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(slowedBeforeRelease) << "a click needs the release";
  EXPECT_EQ(world.time().timeScale(), 0.5f) << "released over the button: half speed";
}

}  // namespace
