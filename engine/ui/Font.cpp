/*
 * Looks glyphs up in the baked font by binary search, so the glyph table must stay sorted by
 * codepoint.
 */
#include "engine/ui/Font.h"

#include <algorithm>

namespace engine {

extern const FontData kBakedMenuFont;  // BakedFont.cpp, generated

const FontData& menuFont() { return kBakedMenuFont; }

const Glyph* findGlyph(const FontData& font, uint32_t codepoint) {
  const Glyph* end = font.glyphs + font.glyphCount;
  const Glyph* g = std::lower_bound(font.glyphs, end, codepoint,
                                    [](const Glyph& a, uint32_t cp) { return a.codepoint < cp; });
  // lower_bound may stop at a larger codepoint or at the end; both mean the glyph is missing.
  return g != end && g->codepoint == codepoint ? g : nullptr;
}

}  // namespace engine
