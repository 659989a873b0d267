#pragma once
// Button: a rectangle that invokes `onClick` on every completed press (a ray released over it
// after going down on it, or a touch entering it). Its label is a Text on a child object.
#include "engine/runtime/EventList.h"
#include "engine/ui/UIElement.h"

namespace engine {

class Button final : public UIElement {
  ZOV_COMPONENT(Button)
 public:
  Button() { color = {0.82f, 0.84f, 0.88f, 1}; }
  void visit(FieldVisitor& v) override;
  bool interactive() const override { return true; }
  void draw(UIDrawList& out, const FontData& font) const override;
  void click() override;

  // Designer-callable: invokes onClick as a press would (ignores `interactable`).
  void Press() { onClick.invoke(); }

  // --- designer-set ---
  EventList onClick;
};

}  // namespace engine
