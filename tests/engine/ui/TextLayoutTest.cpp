// Text layout with the baked menu font: everything drawn stays inside the rectangle, long text
// wraps and is cut at the bottom, and the font holds what the menus draw.
#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UIImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::TextAnchor;
using engine::UIQuad;
using engine::Vec2;

namespace {

// The text is plain ASCII without line breaks, so every new line in its layout comes from wrapping
// and one byte is one character. The last word has 34 letters, which forces a break inside a word
// when the rectangle is narrow.
const char* const kLong =
    "Pull the trigger while the ray rests on a button to press it, or push a fingertip through "
    "the panel; sliders follow the held ray along their width. Supercalifragilisticexpialidocious.";

TEST(TextLayout, EveryGlyphStaysInsideItsRectangle) {
  struct Case {
    std::string text;
    Vec2 min, max;
    float size;
    TextAnchor anchor;
  };
  // The rows vary the anchor as well as the text, since an overflow could leave at any side. The
  // last row holds bytes that are not valid UTF-8; these must neither stop the layout nor push a
  // quad outside.
  const std::vector<Case> cases = {
      {kLong, {-150, -40}, {150, 40}, 24, TextAnchor::UpperLeft},
      {kLong, {0, 0}, {120, 300}, 18, TextAnchor::MiddleCenter},
      {kLong, {10, 10}, {60, 200}, 30, TextAnchor::LowerRight},  // narrower than the long word
      {"Wide\nlines\nstacked\nbeyond\nthe\nbottom", {0, 0}, {200, 60}, 24, TextAnchor::LowerCenter},
      {"\xE2\x9C\x93 \xC2\xB0 \xFF broken \xE2\x9C", {0, 0}, {200, 40}, 24, TextAnchor::MiddleLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    std::vector<UIQuad> quads;
    const engine::TextLayoutStats st = engine::layoutText(engine::menuFont(), c.text, c.size, c.min, c.max, c.anchor, {0, 0, 0, 1}, quads);
    // Without this check an empty result would pass the loop below unseen.
    EXPECT_FALSE(quads.empty());
    for (const UIQuad& q : quads) {
      EXPECT_GE(q.min.x, c.min.x - 1e-3f);
      EXPECT_GE(q.min.y, c.min.y - 1e-3f);
      EXPECT_LE(q.max.x, c.max.x + 1e-3f);
      EXPECT_LE(q.max.y, c.max.y + 1e-3f);
    }
    EXPECT_GE(st.lines, 1);
  }
}

TEST(TextLayout, LongTextWrapsIntoLinesAndIsCutWhereTheHeightEnds) {
  const engine::FontData& font = engine::menuFont();
  std::vector<UIQuad> roomy, cut, none;
  const auto all = engine::layoutText(font, kLong, 20, {0, 0}, {300, 400}, TextAnchor::UpperLeft, {}, roomy);
  EXPECT_GT(all.lines, 3);
  EXPECT_FALSE(all.clipped);
  // With nothing clipped, each character other than a space must have its own quad. Counting bytes
  // is enough because the text is ASCII.
  size_t ink = 0;
  for (char ch : std::string(kLong)) ink += ch != ' ' ? 1 : 0;
  EXPECT_EQ(roomy.size(), ink) << "one quad per visible character";
  // Lines read top down and left to right: the first quad is highest and leftmost.
  EXPECT_GT(roomy.front().max.y, roomy.back().max.y);

  const auto two = engine::layoutText(font, kLong, 20, {0, 0}, {300, 50}, TextAnchor::UpperLeft, {}, cut);
  // At size 20 a height of 50 holds two lines. The rest is dropped and reported through the
  // clipped flag, so a caller can tell a cut text from a complete one.
  EXPECT_EQ(two.lines, 2);
  EXPECT_TRUE(two.clipped);
  EXPECT_LT(cut.size(), roomy.size());

  // A height of 5 is less than one line, so no line is drawn at all instead of one that sticks
  // out.
  const auto tiny = engine::layoutText(font, "Hello", 20, {0, 0}, {300, 5}, TextAnchor::UpperLeft, {}, none);
  EXPECT_EQ(tiny.lines, 0);
  EXPECT_TRUE(tiny.clipped);
  EXPECT_TRUE(none.empty());
}

TEST(TextLayout, AlignmentPlacesTheLineAtTheRectanglesSides) {
  const engine::FontData& font = engine::menuFont();
  std::vector<UIQuad> left, right, centre;
  engine::layoutText(font, "Menu", 24, {0, 0}, {400, 100}, TextAnchor::UpperLeft, {}, left);
  engine::layoutText(font, "Menu", 24, {0, 0}, {400, 100}, TextAnchor::LowerRight, {}, right);
  engine::layoutText(font, "Menu", 24, {0, 0}, {400, 100}, TextAnchor::MiddleCenter, {}, centre);
  ASSERT_EQ(left.size(), 4u);
  ASSERT_EQ(right.size(), 4u);
  // The limits leave a few units for the space a font keeps around its glyphs. Y grows upwards, so
  // the top line lies near 100 and the bottom one near 0.
  EXPECT_LT(left.front().min.x, 5.0f);
  EXPECT_GT(right.back().max.x, 395.0f);
  EXPECT_GT(left.front().max.y, 90.0f);
  EXPECT_LT(right.front().min.y, 10.0f);
  // The middle of the drawn ink is compared with half of the width 400; the spare space on either
  // side of the ink may differ, hence the tolerance of 4.
  const float mid = (centre.front().min.x + centre.back().max.x) * 0.5f;
  EXPECT_NEAR(mid, 200.0f, 4.0f);
}

TEST(MenuFont, HoldsPrintableAsciiAndTheIconGlyphs) {
  const engine::FontData& font = engine::menuFont();
  EXPECT_GT(font.pixelSize, 0);
  // The descender is subtracted, so it is expected to be negative, below the baseline. A line must
  // be as tall as both parts together, with one unit of slack.
  EXPECT_GE(font.lineHeight, font.ascender - font.descender - 1);
  for (uint32_t c = 32; c < 127; ++c) EXPECT_NE(engine::findGlyph(font, c), nullptr) << c;
  for (const char* icon : {"check", "arrowLeft", "arrowRight", "questionMark"}) {
    const engine::Glyph* g = engine::findGlyph(font, engine::UIImage::iconCodepoint(icon));
    // This has to be an ASSERT, since the pointer is dereferenced next.
    ASSERT_NE(g, nullptr) << icon;
    EXPECT_GT(g->width, 0);
    EXPECT_LE(g->atlasX + g->width, font.atlasWidth);
    EXPECT_LE(g->atlasY + g->height, font.atlasHeight);
  }
  // The atlas is indexed row by row with one byte per pixel, so the row is multiplied by the atlas
  // width before the column is added.
  EXPECT_EQ(font.atlas[static_cast<size_t>(font.whiteY * font.atlasWidth + font.whiteX + 1)], 255);
}

}  // namespace
