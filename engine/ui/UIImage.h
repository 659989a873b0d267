#pragma once
// UIImage: a filled rectangle (a panel or a picture) in `color`, optionally with an icon drawn
// over it in `iconColor`. Icons are named content of the menu font: "questionMark", "check",
// "arrowLeft", "arrowRight" (an unknown name draws the question mark).
#include "engine/ui/UIElement.h"

#include <string>

namespace engine {

class UIImage final : public UIElement {
  ZOV_COMPONENT(UIImage)
 public:
  void visit(FieldVisitor& v) override;
  void draw(UIDrawList& out, const FontData& font) const override;

  // The codepoint an icon name draws; '?' for unknown names.
  static uint32_t iconCodepoint(const std::string& name);

  // --- designer-set ---
  std::string icon;                    // "" draws the rectangle only
  Color iconColor{0.1f, 0.1f, 0.12f, 1};
};

// Draws glyph `cp` scaled to fit inside [min, max], centred (a no-op when the font lacks it).
void drawIconGlyph(UIDrawList& out, const FontData& font, uint32_t cp, const Vec2& min, const Vec2& max, const Color& c);

}  // namespace engine
