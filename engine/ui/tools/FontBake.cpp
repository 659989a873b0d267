// zov_fontbake FONT.ttf OUT.cpp: renders the menu font's glyphs with FreeType into a coverage
// atlas and writes it, with the metrics, as a C++ source (engine/ui/Font.h's kBakedMenuFont).
// Run by the build; its output lives in the build tree only.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kPixelSize = 48;  // em size (px): text 30 mm tall at 1 m still has 1:1 texels
constexpr int kAtlasWidth = 512;
constexpr int kPadding = 2;  // px between glyphs, so filtering never bleeds a neighbour in

struct Baked {
  uint32_t codepoint;
  float advance;
  int x, y, w, h;
  float bearingX, bearingY;
};

std::vector<uint32_t> codepoints() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  // Degree sign, then icons the menus draw as glyphs: check mark, right and left pointers.
  for (uint32_t c : {0x00B0u, 0x2713u, 0x25BAu, 0x25C4u}) cps.push_back(c);
  std::sort(cps.begin(), cps.end());  // the glyph table is searched by codepoint
  return cps;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zov_fontbake FONT.ttf OUT.cpp\n");
    return 2;
  }
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "zov_fontbake: cannot start FreeType\n");
    return 1;
  }
  if (FT_New_Face(lib, argv[1], 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
    std::fprintf(stderr, "zov_fontbake: cannot read font %s\n", argv[1]);
    FT_Done_FreeType(lib);
    return 1;
  }

  std::vector<uint8_t> atlas(static_cast<size_t>(kAtlasWidth) * 1024, 0);
  // The solid block for untextured quads, top-left.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) atlas[static_cast<size_t>(y * kAtlasWidth + x)] = 255;
  int penX = 4 + kPadding, penY = 0, rowHeight = 4;
  std::vector<Baked> glyphs;
  for (uint32_t cp : codepoints()) {
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const int w = static_cast<int>(g->bitmap.width), h = static_cast<int>(g->bitmap.rows);
    if (penX + w + kPadding > kAtlasWidth) {
      penX = 0;
      penY += rowHeight + kPadding;
      rowHeight = 0;
    }
    if (penY + h > 1024 || w > kAtlasWidth) {
      std::fprintf(stderr, "zov_fontbake: atlas full\n");
      FT_Done_Face(face);
      FT_Done_FreeType(lib);
      return 1;
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        atlas[static_cast<size_t>((penY + y) * kAtlasWidth + penX + x)] = g->bitmap.buffer[y * g->bitmap.pitch + x];
    glyphs.push_back({cp, static_cast<float>(g->advance.x) / 64.0f, penX, penY, w, h, static_cast<float>(g->bitmap_left),
                      static_cast<float>(g->bitmap_top)});
    penX += w + kPadding;
    rowHeight = std::max(rowHeight, h);
  }
  int height = 1;
  while (height < penY + rowHeight) height *= 2;
  const float ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f;
  const float descender = static_cast<float>(face->size->metrics.descender) / 64.0f;
  const float lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  // Floats as "12.5000f" (a bare "15f" is not a C++ literal).
  auto f = [](float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4ff", static_cast<double>(v));
    return std::string(buf);
  };
  std::ofstream out(argv[2], std::ios::binary);
  out << "// Generated at build time by zov_fontbake from " << argv[1] << "; do not edit.\n"
      << "#include \"engine/ui/Font.h\"\n\nnamespace engine {\nnamespace {\n"
      << "const uint8_t kAtlas[" << kAtlasWidth * height << "] = {\n";
  for (int i = 0; i < kAtlasWidth * height; ++i) {
    out << static_cast<int>(atlas[static_cast<size_t>(i)]) << ',';
    if (i % 40 == 39) out << '\n';
  }
  out << "};\nconst Glyph kGlyphs[" << glyphs.size() << "] = {\n";
  for (const Baked& b : glyphs)
    out << "  {" << b.codepoint << "u, " << f(b.advance) << ", " << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ", "
        << f(b.bearingX) << ", " << f(b.bearingY) << "},\n";
  out << "};\n}  // namespace\n\nextern const FontData kBakedMenuFont;\n"
      << "const FontData kBakedMenuFont{" << kPixelSize << ", " << f(ascender) << ", " << f(descender) << ", " << f(lineHeight)
      << ", " << kAtlasWidth << ", " << height << ", kAtlas, kGlyphs, " << glyphs.size() << ", 0, 0};\n\n"
      << "}  // namespace engine\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "zov_fontbake: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
