/*
 * Exposes the text's fields to a visitor and draws by handing its string and rectangle to
 * layoutText, which appends to the draw list's quads.
 */
#include "engine/ui/Text.h"

#include "engine/scene/FieldVisitor.h"

namespace engine {

void Text::visit(FieldVisitor& v) {
  UIElement::visit(v);
  v.field("text", text);
  v.field("fontSize", fontSize);
  v.field("alignment", alignment, kTextAnchorNames);
}

void Text::draw(UIDrawList& out, const FontData& font) const {
  layoutText(font, text, fontSize, rectMin(), rectMax(), alignment, color, out.quads);
}

}  // namespace engine
