#pragma once
// Lays a UTF-8 string out in a rectangle with the menu font: words wrap at spaces to the
// rectangle's width (a word wider than a line is broken between letters), explicit newlines
// start lines, and lines that would reach below the rectangle are left out. Every glyph quad
// produced lies inside the rectangle. Codepoints the font lacks draw as '?'.
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/ui/UIDrawList.h"

#include <string_view>

namespace engine {

struct FontData;

enum class TextAnchor : int {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
inline constexpr std::initializer_list<const char*> kTextAnchorNames = {
    "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
    "LowerLeft", "LowerCenter", "LowerRight"};

struct TextLayoutStats {
  int lines = 0;        // lines placed
  bool clipped = false; // some text did not fit and was left out
};

// Appends one quad per visible glyph. size: the em size in canvas units; rect: min/max corners.
TextLayoutStats layoutText(const FontData& font, std::string_view text, float size, const Vec2& rectMin,
                           const Vec2& rectMax, TextAnchor anchor, const Color& color, std::vector<UIQuad>& out);

// Decodes UTF-8; invalid bytes come out as U+FFFD. Advances i past the codepoint.
uint32_t nextCodepoint(std::string_view s, size_t& i);

}  // namespace engine
