/*
 * Turns a solid rectangle into an ordinary atlas quad, so panels and glyphs share one list.
 */
#include "engine/ui/UIDrawList.h"

#include "engine/ui/Font.h"

namespace engine {

void UIDrawList::rect(const Vec2& min, const Vec2& max, const Color& c, const FontData& font) {
  // Two texels in is the middle of the baked 4x4 block, and using it for both uv corners keeps
  // filtering off the glyphs.
  const Vec2 white{static_cast<float>(font.whiteX) + 2.0f, static_cast<float>(font.whiteY) + 2.0f};
  quads.push_back(UIQuad{min, max, white, white, c});
}

}  // namespace engine
