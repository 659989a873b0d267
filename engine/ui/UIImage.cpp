/*
 * Draws a filled rectangle and, when an icon is named, one font glyph over it. The name is mapped
 * to a codepoint, the glyph is looked up in the font, and its quad is appended after the rectangle
 * so that it lands on top.
 */
#include "engine/ui/UIImage.h"

#include "engine/scene/FieldVisitor.h"
#include "engine/ui/Font.h"
#include "engine/ui/UIDrawList.h"

#include <algorithm>

namespace engine {

void UIImage::visit(FieldVisitor& v) {
  UIElement::visit(v);
  v.field("icon", icon);
  v.field("iconColor", iconColor);
}

uint32_t UIImage::iconCodepoint(const std::string& name) {
  if (name == "check") return 0x2713;
  if (name == "arrowRight") return 0x25BA;
  if (name == "arrowLeft") return 0x25C4;
  // "questionMark" has no case of its own; it arrives here like an unknown name.
  return '?';
}

void drawIconGlyph(UIDrawList& out, const FontData& font, uint32_t cp, const Vec2& min, const Vec2& max, const Color& c) {
  const Glyph* g = findGlyph(font, cp);
  // Glyphs without pixels, such as a space, stop here, which also keeps the divisions below from
  // dividing by zero.
  if (!g || g->width <= 0 || g->height <= 0) return;
  const float w = max.x - min.x, h = max.y - min.y;
  // The smaller ratio keeps the glyph's proportions: a 40x48 glyph in an 80x24 box gets min(2,
  // 0.5) = 0.5 and is drawn 20x24.
  const float k = std::min(w / static_cast<float>(g->width), h / static_cast<float>(g->height));
  // Written as a negation so that NaN is rejected along with empty or inverted boxes.
  if (!(k > 0)) return;
  const Vec2 centre = (min + max) * 0.5f;
  const Vec2 half{static_cast<float>(g->width) * k * 0.5f, static_cast<float>(g->height) * k * 0.5f};
  out.quads.push_back(UIQuad{centre - half, centre + half,
                             {static_cast<float>(g->atlasX), static_cast<float>(g->atlasY)},
                             {static_cast<float>(g->atlasX + g->width), static_cast<float>(g->atlasY + g->height)}, c});
}

void UIImage::draw(UIDrawList& out, const FontData& font) const {
  out.rect(rectMin(), rectMax(), color, font);
  if (!icon.empty()) {
    // A tenth on each side leaves 80 percent: a 100x30 image gives its icon an 80x24 box.
    const Vec2 inset = size * 0.1f;
    drawIconGlyph(out, font, iconCodepoint(icon), rectMin() + inset, rectMax() - inset, iconColor);
  }
}

}  // namespace engine
