/*
 * Turns a UTF-8 string into glyph quads in three stages: wrap it into lines, count the lines that
 * fit the height, then place each glyph from the anchor. nextCodepoint feeds the wrap loop, which
 * gathers a word and hands it to placeWord at each break. Widths are summed in canvas units, so
 * they compare directly with the rectangle. Canvas y points up, so later lines get smaller
 * baselines.
 */
#include "engine/ui/TextLayout.h"

#include "engine/ui/Font.h"

#include <algorithm>
#include <vector>

namespace engine {

// i must be below s.size(). E2 82 AC contributes 2, 2 and 0x2C in six-bit steps, giving 0x20AC.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  int extra = 0;
  uint32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  }
  if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
  else {
    ++i;
    return 0xFFFD;
  }
  if (i + static_cast<size_t>(extra) >= s.size()) {  // cut short at the end
    i = s.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char n = byte(i + static_cast<size_t>(k));
    if ((n & 0xC0) != 0x80) {
      // Stops at the offending byte so that it is decoded afresh: C3 41 gives U+FFFD, then 'A'.
      i += static_cast<size_t>(k);
      return 0xFFFD;
    }
    cp = (cp << 6) | (n & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

namespace {

struct Line {
  std::vector<const Glyph*> glyphs;
  float width = 0;  // canvas units, trailing spaces excluded
};

const Glyph* glyphOf(const FontData& font, uint32_t cp) {
  if (const Glyph* g = findGlyph(font, cp)) return g;
  return findGlyph(font, '?');
}

}  // namespace

TextLayoutStats layoutText(const FontData& font, std::string_view text, float size, const Vec2& rectMin,
                           const Vec2& rectMax, TextAnchor anchor, const Color& color, std::vector<UIQuad>& out) {
  TextLayoutStats stats;
  // Written as !(size > 0) so that not-a-number is turned away too.
  if (font.pixelSize <= 0 || !(size > 0) || text.empty()) return stats;
  const float scale = size / static_cast<float>(font.pixelSize);
  const float maxWidth = rectMax.x - rectMin.x;
  const Glyph* space = glyphOf(font, ' ');
  const float spaceAdvance = space ? space->advance * scale : 0.0f;

  // Greedy wrap into lines.
  std::vector<Line> lines(1);
  std::vector<const Glyph*> word;
  float wordWidth = 0;
  // The gap is added only when another word joins the line, so repeated spaces and spaces at line
  // ends add no width.
  auto placeWord = [&] {
    if (word.empty()) return;
    Line* line = &lines.back();
    const float gap = line->glyphs.empty() ? 0.0f : spaceAdvance;
    if (!line->glyphs.empty() && line->width + gap + wordWidth > maxWidth) {
      lines.emplace_back();
      line = &lines.back();
    } else if (!line->glyphs.empty()) {
      line->glyphs.push_back(space);
      line->width += gap;
    }
    // A word wider than a whole line: broken between letters.
    for (const Glyph* g : word) {
      const float a = g->advance * scale;
      // An empty line takes a glyph even when it is too wide; the bounds check at placement
      // decides whether it is drawn.
      if (!line->glyphs.empty() && line->width + a > maxWidth) {
        lines.emplace_back();
        line = &lines.back();
      }
      line->glyphs.push_back(g);
      line->width += a;
    }
    word.clear();
    wordWidth = 0;
  };
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = nextCodepoint(text, i);
    // Each newline opens a line, so two in a row leave a blank one that counts toward the height.
    if (cp == '\n') {
      placeWord();
      lines.emplace_back();
    } else if (cp == ' ' || cp == '\t') {
      placeWord();
    } else if (cp >= 0x20) {
      if (const Glyph* g = glyphOf(font, cp)) {
        word.push_back(g);
        wordWidth += g->advance * scale;
      }
    }
  }
  // The last word may have no break after it to place it.
  placeWord();

  // Lines that fit the height: the first needs ascent + descent, each further one a line height.
  const float ascent = font.ascender * scale, descent = -font.descender * scale, lineHeight = font.lineHeight * scale;
  const float height = rectMax.y - rectMin.y;
  int fit = 0;
  // Ascent 20, descent 5 and line height 28 in a height of 90: 65 / 28 gives 2 further lines, so 3
  // fit.
  if (height >= ascent + descent) fit = 1 + static_cast<int>((height - ascent - descent) / lineHeight);
  const int count = std::min(fit, static_cast<int>(lines.size()));
  stats.clipped = count < static_cast<int>(lines.size());
  if (count <= 0) return stats;
  const float block = ascent + descent + static_cast<float>(count - 1) * lineHeight;

  // The enum runs row by row: MiddleRight is 5, so column 2 and row 1.
  const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
  float top = rectMax.y;
  // With those numbers block is 81, so in a rectangle from 0 to 90 top is 85.5, leaving 4.5 above
  // and below.
  if (row == 1) top = (rectMin.y + rectMax.y + block) * 0.5f;
  if (row == 2) top = rectMin.y + block;
  for (int k = 0; k < count; ++k) {
    const Line& line = lines[static_cast<size_t>(k)];
    const float baseline = top - ascent - static_cast<float>(k) * lineHeight;
    float pen = rectMin.x;
    if (column == 1) pen = (rectMin.x + rectMax.x - line.width) * 0.5f;
    if (column == 2) pen = rectMax.x - line.width;
    for (const Glyph* g : line.glyphs) {
      if (g->width > 0 && g->height > 0) {
        // bearingY is the bitmap's top, so subtracting the height gives its bottom: 18 - 22 puts
        // it 4 px below the baseline.
        const Vec2 lo{pen + g->bearingX * scale, baseline + (g->bearingY - static_cast<float>(g->height)) * scale};
        const Vec2 hi{lo.x + static_cast<float>(g->width) * scale, lo.y + static_cast<float>(g->height) * scale};
        // Ink that would stick out (an overhanging italic edge, a line cut by the height)
        // is left out rather than drawn past the rectangle.
        if (lo.x >= rectMin.x - 1e-4f && hi.x <= rectMax.x + 1e-4f && lo.y >= rectMin.y - 1e-4f && hi.y <= rectMax.y + 1e-4f) {
          out.push_back(UIQuad{lo, hi, {static_cast<float>(g->atlasX), static_cast<float>(g->atlasY)},
                               {static_cast<float>(g->atlasX + g->width), static_cast<float>(g->atlasY + g->height)}, color});
        } else {
          stats.clipped = true;
        }
      }
      pen += g->advance * scale;
    }
  }
  stats.lines = count;
  return stats;
}

}  // namespace engine
