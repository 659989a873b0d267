#pragma once
// The menu font: glyph metrics and a coverage atlas baked at build time (tools/FontBake.cpp
// renders a Debian font through FreeType into BakedFont.cpp in the build tree), so layout and
// drawing need no font library at run time. Metrics are in atlas pixels at `pixelSize`; scale
// them by (text size / pixelSize) for canvas units.
#include <cstdint>

namespace engine {

struct Glyph {
  uint32_t codepoint = 0;
  float advance = 0;         // pen advance (px)
  int atlasX = 0, atlasY = 0;  // top-left of the bitmap in the atlas (px, y down)
  int width = 0, height = 0;   // bitmap size (px)
  float bearingX = 0;        // pen to the bitmap's left edge (px)
  float bearingY = 0;        // baseline to the bitmap's top edge (px, up)
};

struct FontData {
  int pixelSize = 0;        // the em size the font was rendered at (px)
  float ascender = 0;       // baseline to the top of the tallest glyphs (px, up)
  float descender = 0;      // baseline to the bottom of the deepest glyphs (px, negative)
  float lineHeight = 0;     // baseline to baseline (px)
  int atlasWidth = 0, atlasHeight = 0;
  const uint8_t* atlas = nullptr;  // atlasWidth * atlasHeight coverage bytes, rows top first
  const Glyph* glyphs = nullptr;   // sorted by codepoint
  int glyphCount = 0;
  int whiteX = 0, whiteY = 0;      // a fully covered 4x4 block (solid quads sample its centre)
};

// The baked menu font (DejaVu Sans by default).
const FontData& menuFont();
// The glyph of a codepoint, or null when the font was not baked with it.
const Glyph* findGlyph(const FontData& font, uint32_t codepoint);

}  // namespace engine
