#pragma once
// Text: a string laid out in the element's rectangle with the menu font (see TextLayout.h:
// wrapped at the width, lines that do not fit the height left out, never drawn outside).
#include "engine/ui/TextLayout.h"
#include "engine/ui/UIElement.h"

#include <string>

namespace engine {

class Text final : public UIElement {
  ZOV_COMPONENT(Text)
 public:
  Text() { color = {0.08f, 0.08f, 0.1f, 1}; }
  void visit(FieldVisitor& v) override;
  void draw(UIDrawList& out, const FontData& font) const override;

  void setText(std::string s) { text = std::move(s); }
  const std::string& getText() const { return text; }

  // --- designer-set ---
  std::string text;
  float fontSize = 24.0f;  // em size, canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
};

}  // namespace engine
