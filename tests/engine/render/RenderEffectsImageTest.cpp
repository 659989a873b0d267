// Pictures of the scene lights, particles, mesh renderers and line renderers under the test
// display: each scene is drawn with and without the thing under test, and the pixels where it
// should show are compared.
#include "DisplayFixture.h"

#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/runtime/World.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace engine;

constexpr int kW = 160, kH = 120;

// The head 2.5 m in front of the origin, looking at it along +z.
void addHead(World& world) {
  GameObject& head = world.scene().createObject("Head");
  head.setTag("MainCamera");
  head.transform().setPosition({0, 1, -2.5f});
}

MeshRenderer& addMesh(World& world, const char* name, const char* mesh, const Vec3& at, const Vec3& scale, const Color& c) {
  GameObject& g = world.scene().createObject(name);
  g.transform().setPosition(at);
  g.transform().setLocalScale(scale);
  auto& r = g.addComponent<MeshRenderer>();
  r.setMesh(mesh);
  r.setColor(c);
  return r;
}

bool render(World& world, Image& im, const char* keep) {
  std::string error;
  if (!renderWorldImage(world, screenshotCamera(world), kW, kH, im, error)) {
    ADD_FAILURE() << error;
    return false;
  }
  // ZOV_RENDER_TEST_IMAGE=<prefix> keeps the pictures for a look.
  if (const char* prefix = std::getenv("ZOV_RENDER_TEST_IMAGE"); prefix && *prefix) writePng(std::string(prefix) + keep + ".png", im, error);
  return true;
}

struct Mean {
  float r = 0, g = 0, b = 0;
};
Mean meanOf(const Image& im, int cx, int cy, int half) {
  Mean m;
  int n = 0;
  for (int y = cy - half; y <= cy + half; ++y)
    for (int x = cx - half; x <= cx + half; ++x, ++n) {
      const Image::Pixel p = im.at(x, y);
      m.r += p.r;
      m.g += p.g;
      m.b += p.b;
    }
  m.r /= static_cast<float>(n);
  m.g /= static_cast<float>(n);
  m.b /= static_cast<float>(n);
  return m;
}

TEST(RenderEffectsImage, RedPointLightTintsAWhiteBox) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  World world;
  addHead(world);
  addMesh(world, "WhiteBox", "Box", {0, 1, 0}, {0.8f, 0.8f, 0.8f}, {1, 1, 1, 1});
  Image unlit, lit;
  ASSERT_TRUE(render(world, unlit, "light-off"));
  GameObject& lamp = world.scene().createObject("Lamp");
  lamp.transform().setPosition({0, 1, -1});  // in front of the box's face towards the head
  auto& light = lamp.addComponent<Light>();
  light.color = {1, 0, 0, 1};
  light.intensity = 2;
  light.range = 4;
  ASSERT_TRUE(render(world, lit, "light-on"));
  const Mean before = meanOf(unlit, kW / 2, kH / 2, 6), after = meanOf(lit, kW / 2, kH / 2, 6);
  // Without the light the face is grey; with it red gains clearly and green and blue stay.
  EXPECT_NEAR(before.r, before.g, 3.0f);
  EXPECT_GT(after.r, before.r + 40.0f) << "red " << before.r << " -> " << after.r;
  EXPECT_NEAR(after.g, before.g, 3.0f);
  EXPECT_NEAR(after.b, before.b, 3.0f);
  EXPECT_GT(after.r, after.g + 40.0f);
  // A disabled light changes nothing.
  light.setEnabled(false);
  Image off;
  ASSERT_TRUE(render(world, off, "light-disabled"));
  const Mean again = meanOf(off, kW / 2, kH / 2, 6);
  EXPECT_NEAR(again.r, before.r, 1.0f);
}

TEST(RenderEffectsImage, ParticleBurstIsVisibleAndGoneAfterClear) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  World world;
  addHead(world);
  GameObject& g = world.scene().createObject("Burst");
  g.transform().setPosition({0, 1, 0});
  auto& ps = g.addComponent<ParticleSystem>();
  ps.playOnAwake = false;
  ps.emissionRate = 0;
  ps.burstCount = 200;
  ps.startSpeed = 1.5f;
  ps.shapeAngle = 180;  // every direction
  ps.startSize = 0.08f;
  ps.startColor = {1, 0.9f, 0.1f, 1};
  ps.play();
  ps.simulate(0.3f);  // spread over about 0.45 m around the centre
  Image burst, none;
  ASSERT_TRUE(render(world, burst, "burst"));
  ps.clear();
  ASSERT_TRUE(render(world, none, "burst-cleared"));
  // Yellow pixels (red and green high, blue low) in the middle of the picture.
  auto yellow = [](const Image& im) {
    int n = 0;
    for (int y = kH / 4; y < 3 * kH / 4; ++y)
      for (int x = kW / 4; x < 3 * kW / 4; ++x) {
        const Image::Pixel p = im.at(x, y);
        n += p.r > 180 && p.g > 150 && p.b < 90 ? 1 : 0;
      }
    return n;
  };
  EXPECT_GT(yellow(burst), 150);
  EXPECT_EQ(yellow(none), 0);
}

TEST(RenderEffectsImage, ScrollingTextureOffsetMovesTheCheckerAndLinesShow) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  World world;
  addHead(world);
  MeshRenderer& quad = addMesh(world, "Board", "Quad", {0, 1, 0}, {2, 2, 1}, {1, 1, 1, 1});
  quad.material().texture = "checker";
  Image a, b, c;
  ASSERT_TRUE(render(world, a, "checker"));
  quad.material().mainTextureOffset = {1.0f / 16.0f, 0};  // half a square
  ASSERT_TRUE(render(world, b, "checker-scrolled"));
  // The two pictures differ along a row through the board; a whole square on restores it.
  // The 2 m board spans the middle 48 pixels of a row (90 degrees of view, 2.5 m away).
  const int x0 = kW / 2 - 20, x1 = kW / 2 + 20;
  int changed = 0;
  for (int x = x0; x < x1; ++x) changed += std::abs(int(a.at(x, kH / 2).r) - int(b.at(x, kH / 2).r)) > 40 ? 1 : 0;
  EXPECT_GT(changed, 12);
  quad.material().mainTextureOffset = {2.0f / 8.0f, 0};
  ASSERT_TRUE(render(world, c, "checker-two-squares"));
  int same = 0;
  for (int x = x0; x < x1; ++x) same += std::abs(int(a.at(x, kH / 2).r) - int(c.at(x, kH / 2).r)) <= 4 ? 1 : 0;
  EXPECT_GE(same, 36);

  // A green line renderer across the board in front of it.
  auto& line = world.scene().createObject("Line").addComponent<LineRenderer>();
  line.points = {{-0.8f, 0.6f, -0.1f}, {0.8f, 0.6f, -0.1f}};
  line.width = 0.1f;
  line.color = {0, 1, 0, 1};
  Image l;
  ASSERT_TRUE(render(world, l, "line"));
  int green = 0;
  for (int x = x0; x < x1; ++x)
    for (int y = 0; y < kH; ++y) {
      const Image::Pixel p = l.at(x, y);
      green += p.g > 150 && p.r < 80 && p.b < 80 ? 1 : 0;
    }
  EXPECT_GT(green, 40);  // at least one pixel row along the board
}

}  // namespace
