/*
 * An on/off box: a click goes through SetIsOn, which raises the event only on a change, and draw
 * layers frame, box and check mark.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/UIImage.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

void Toggle::visit(FieldVisitor& v) {
  UIElement::visit(v);
  v.field("isOn", isOn);
  v.field("checkColor", checkColor);
  v.field("onValueChanged", onValueChanged);
  v.method("SetIsOn", this, &Toggle::SetIsOn);
  v.method("SetIsOnWithoutNotify", this, &Toggle::SetIsOnWithoutNotify);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn) return;
  // Stored before the event, so a handler that sets the same state again returns above.
  isOn = on;
  onValueChanged.invoke(EventArg::of(on));
}

void Toggle::click() {
  if (interactable) SetIsOn(!isOn);
}

void Toggle::draw(UIDrawList& out, const FontData& font) const {
  const Color frame{0.25f, 0.27f, 0.3f, color.a};
  out.rect(rectMin(), rectMax(), frame, font);
  // A 30-unit box gets a 2.4-unit frame, with the mark inset by 3.6.
  const Vec2 border = size * 0.08f;
  out.rect(rectMin() + border, rectMax() - border, stateColor(color), font);
  if (isOn) drawIconGlyph(out, font, UIImage::iconCodepoint("check"), rectMin() + border * 1.5f, rectMax() - border * 1.5f, checkColor);
}

}  // namespace engine
