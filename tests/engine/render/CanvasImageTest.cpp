// A menu in the viewer's picture: a known word on a panel 1 m in front of a head camera (the
// headset's 90 degree view) comes out legible: where the layout puts a glyph's ink the pixels
// are dark, where it puts the glyph's background they stay panel-light, and the panel away
// from the text is clean.
#include "DisplayFixture.h"

#include "engine/render/Screenshot.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UIImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using namespace engine;

constexpr int kW = 1280, kH = 800;  // the viewer's default window

struct PixelBox {
  int x0, y0, x1, y1;  // inclusive-exclusive, image rows top first
};

PixelBox project(const Camera& cam, const Canvas& c, const Vec2& lo, const Vec2& hi) {
  const Mat4 vp = cam.viewProjection(static_cast<float>(kW) / kH);
  const Vec3 a = vp.multiplyPoint(c.toWorld(lo)), b = vp.multiplyPoint(c.toWorld(hi));
  auto px = [](float ndc) { return (ndc + 1) * 0.5f * kW; };
  auto py = [](float ndc) { return (1 - ndc) * 0.5f * kH; };
  return {static_cast<int>(std::lround(std::min(px(a.x), px(b.x)))), static_cast<int>(std::lround(std::min(py(a.y), py(b.y)))),
          static_cast<int>(std::lround(std::max(px(a.x), px(b.x)))), static_cast<int>(std::lround(std::max(py(a.y), py(b.y))))};
}

int luminance(const Image::Pixel& p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }

TEST(CanvasImage, AKnownWordIsLegibleWhereTheLayoutPutsItAtOneMetre) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  World world;
  GameObject& menu = world.scene().createObject("Menu");
  menu.transform().setPosition({0, 1.6f, 1.0f});  // 1 m in front of the eye, facing it
  Canvas& canvas = menu.addComponent<Canvas>();
  canvas.size = {0.4f, 0.2f};
  canvas.pixelsPerMetre = 1000;
  UIImage& panel = world.scene().createObject("Panel", &menu.transform()).addComponent<UIImage>();
  panel.size = {400, 200};
  panel.color = {0.95f, 0.95f, 0.95f, 1};
  Text& word = world.scene().createObject("Word", &menu.transform()).addComponent<Text>();
  word.position = {0, 40};
  word.size = {380, 60};
  word.text = "Legible";
  word.fontSize = 40;  // 40 mm em: a large menu label
  word.color = {0, 0, 0, 1};
  world.frame(1.0f / 90);

  Camera cam;
  cam.position = {0, 1.6f, 0};
  cam.fovY = 90;
  Image im;
  std::string error;
  ASSERT_TRUE(renderWorldImage(world, cam, kW, kH, im, error)) << error;
  if (const char* keep = std::getenv("ZOV_RENDER_TEST_IMAGE"); keep && *keep) writePng(keep, im, error);

  UIDrawList glyphs;
  word.draw(glyphs, menuFont());
  ASSERT_EQ(glyphs.quads.size(), 7u);
  const FontData& font = menuFont();
  int inkAgree = 0, inkTotal = 0, gapAgree = 0, gapTotal = 0;
  for (const UIQuad& q : glyphs.quads) {
    const PixelBox b = project(cam, canvas, q.min, q.max);
    if (&q == &glyphs.quads.front()) {
      ASSERT_GT(b.y1 - b.y0, 10) << "the capital is too small to read";
    }
    // Pixel (x, y) shows, by the layout, the atlas texels around this point; one pixel of
    // slack either way allows for rounding and the multisampled edges.
    const float tx = (q.uvMax.x - q.uvMin.x) / static_cast<float>(b.x1 - b.x0);
    const float ty = (q.uvMax.y - q.uvMin.y) / static_cast<float>(b.y1 - b.y0);
    auto texel = [&](float px, float py) {
      const int ax = std::clamp(static_cast<int>(q.uvMin.x + (px - static_cast<float>(b.x0)) * tx), static_cast<int>(q.uvMin.x),
                                static_cast<int>(q.uvMax.x) - 1);
      const int ay = std::clamp(static_cast<int>(q.uvMin.y + (py - static_cast<float>(b.y0)) * ty), static_cast<int>(q.uvMin.y),
                                static_cast<int>(q.uvMax.y) - 1);
      return static_cast<int>(font.atlas[static_cast<size_t>(ay * font.atlasWidth + ax)]);
    };
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) {
        const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        int nearMax = 0, darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            nearMax = std::max(nearMax, texel(cx + static_cast<float>(dx), cy + static_cast<float>(dy)));
            darkest = std::min(darkest, luminance(im.at(x + dx, y + dy)));
          }
        if (texel(cx, cy) > 200) inkTotal++, inkAgree += darkest < 128 ? 1 : 0;
        if (nearMax < 10) gapTotal++, gapAgree += luminance(im.at(x, y)) > 160 ? 1 : 0;
      }
  }
  ASSERT_GT(inkTotal, 150);
  EXPECT_GT(inkAgree, inkTotal * 95 / 100) << inkAgree << " of " << inkTotal << " ink pixels dark";
  EXPECT_GT(gapAgree, gapTotal * 95 / 100) << gapAgree << " of " << gapTotal << " background pixels light";

  // The lower half of the panel holds no text: light everywhere.
  const PixelBox clean = project(cam, canvas, {-180, -90}, {180, -10});
  int darkPixels = 0;
  for (int y = clean.y0; y < clean.y1; ++y)
    for (int x = clean.x0; x < clean.x1; ++x) darkPixels += luminance(im.at(x, y)) < 200 ? 1 : 0;
  EXPECT_EQ(darkPixels, 0);
}

}  // namespace
