/*
 * Draws one rectangle tinted by stateColor; click() does nothing while interactable is false,
 * whereas Press, registered in visit, invokes onClick regardless.
 */
#include "engine/ui/Button.h"

#include "engine/ui/UIDrawList.h"

namespace engine {

void Button::visit(FieldVisitor& v) {
  UIElement::visit(v);
  v.field("onClick", onClick);
  v.method("Press", this, &Button::Press);
}

void Button::draw(UIDrawList& out, const FontData& font) const { out.rect(rectMin(), rectMax(), stateColor(color), font); }

void Button::click() {
  if (interactable) onClick.invoke();
}

}  // namespace engine
