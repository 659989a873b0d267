// The overlays before the eyes as the head camera sees them, under the test display: clear at
// full health, a red-dark rim when hurt, black at zero health, whichever way the head turns.
#include "../../engine/render/DisplayFixture.h"
#include "app/GameSetup.h"

#include "engine/assets/SceneManager.h"
#include "engine/math/Quat.h"
#include "engine/render/Screenshot.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "player/PlayerStatus.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr int kW = 160, kH = 120;

struct Shade {
  float r = 0, g = 0, b = 0, brightest = 0;
};
// Mean colour of the pixels within `rim` pixels of the picture's border (rim 0: all of it),
// and the brightest channel seen there.
Shade shadeOf(const Image& im, int rim) {
  Shade s;
  int n = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const bool onRim = x < rim || y < rim || x >= im.width - rim || y >= im.height - rim;
      if (rim > 0 && !onRim) continue;
      const Image::Pixel p = im.at(x, y);
      s.r += p.r;
      s.g += p.g;
      s.b += p.b;
      s.brightest = std::max({s.brightest, float(p.r), float(p.g), float(p.b)});
      ++n;
    }
  s.r /= float(n);
  s.g /= float(n);
  s.b /= float(n);
  return s;
}

TEST(PlayerStatusView, TheOverlaysShowInTheHeadView) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  pinGraphicsDrivers();
  const testsupport::TempDir data("player_status_view");
  World world;
  zovapp::GameSetupOptions options;
  options.contentDir = zovapp::findContentDir();
  options.dataDir = data.path();
  zovapp::setUpGameWorld(world, std::move(options));
  ASSERT_TRUE(SceneManager::get(world)->loadSceneNow(0));
  world.frame(1.0f / 90.0f);
  GameObject* rig = world.scene().findWithTag("Player");
  GameObject* head = world.scene().findWithTag("MainCamera");
  ASSERT_TRUE(rig && head);
  PlayerStatus& status = *rig->getComponent<PlayerStatus>();
  // A turned head makes the flat overlays' world boxes hold the eye, and brings the avatar's
  // neck and shoulders closer than the overlays: they must still be drawn, over everything.
  for (float yaw : {0.0f, 45.0f, 135.0f}) {
    SCOPED_TRACE(yaw);
    head->transform().setRotation(Quat::euler(10, yaw, 0));
    auto picture = [&](float health, const char* keep) {
      status.health = health;
      status.UpdateOverlay();
      Image im;
      std::string error;
      EXPECT_TRUE(renderWorldImage(world, screenshotCamera(world), kW, kH, im, error)) << error;
      if (const char* prefix = std::getenv("ZOV_RENDER_TEST_IMAGE"); prefix && *prefix)
        writePng(std::string(prefix) + keep + std::to_string(int(yaw)) + ".png", im, error);
      return im;
    };
    const Image full = picture(100, "full"), hurt = picture(40, "hurt"), dead = picture(0, "dead");
    const Shade fullRim = shadeOf(full, 12), hurtRim = shadeOf(hurt, 12);
    EXPECT_GT(fullRim.g, 30.0f) << "the room is seen through clear overlays";
    EXPECT_LT(hurtRim.g, fullRim.g * 0.6f) << "the rim darkens";
    EXPECT_GT(hurtRim.r / std::max(hurtRim.g, 1.0f), 1.5f * fullRim.r / std::max(fullRim.g, 1.0f)) << "and reddens";
    EXPECT_LT(shadeOf(dead, 0).brightest, 8.0f) << "black at zero health";
  }
}

// At full health the overlays change no pixel, seen from the head or from the room's corner:
// they are clear, and riding the head camera they hide none of the rig's own shapes.
TEST(PlayerStatusView, AtFullHealthThePictureIsAsWithoutOverlays) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  pinGraphicsDrivers();
  const testsupport::TempDir data("player_status_view");
  World world;
  zovapp::GameSetupOptions options;
  options.contentDir = zovapp::findContentDir();
  options.dataDir = data.path();
  zovapp::setUpGameWorld(world, std::move(options));
  ASSERT_TRUE(SceneManager::get(world)->loadSceneNow(0));
  world.frame(1.0f / 90.0f);
  PlayerStatus& status = *world.scene().findWithTag("Player")->getComponent<PlayerStatus>();
  ASSERT_FLOAT_EQ(status.health, 100);
  auto pictures = [&] {
    std::array<Image, 2> im;
    std::string error;
    EXPECT_TRUE(renderWorldImage(world, screenshotCamera(world), kW, kH, im[0], error)) << error;
    EXPECT_TRUE(renderWorldImage(world, overviewCamera(), kW, kH, im[1], error)) << error;
    return im;
  };
  const std::array<Image, 2> with = pictures();
  for (MeshRenderer* o : {status.bloodOverlay1.get(), status.bloodOverlay2.get(), status.darlOverlay.get()})
    world.scene().destroyImmediate(&o->gameObject());
  const std::array<Image, 2> without = pictures();
  for (int v = 0; v < 2; ++v) {
    SCOPED_TRACE(v == 0 ? "head" : "overview");
    int differing = 0;
    for (size_t i = 0; i < with[v].rgba.size(); ++i) differing += std::abs(int(with[v].rgba[i]) - int(without[v].rgba[i])) > 2;
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
