/*
 * Shared behaviour of the canvas elements: field reflection, the search for the owning canvas, the
 * hit test and the tint for the pointer state.
 */
#include "engine/ui/UIElement.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace engine {

void UIElement::visit(FieldVisitor& v) {
  v.field("position", position);
  v.field("size", size);
  v.field("color", color);
  v.field("interactable", interactable);
  v.state("hovered", hovered);
  v.state("pressed", pressed);
}

Canvas* UIElement::canvas() const {
  // Starts at this object itself, so the innermost canvas wins when canvases are nested.
  for (Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().getComponent<Canvas>()) return c;
  return nullptr;
}

bool UIElement::contains(const Vec2& p) const {
  const Vec2 lo = rectMin(), hi = rectMax();
  // Edges count as inside, so a point on a border shared by two elements is in both.
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

Color UIElement::stateColor(const Color& base) const {
  auto mixTo = [](const Color& a, const Color& b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
  };
  // The order sets the priority: disabled beats pressed, pressed beats hovered. A white base
  // becomes 0.8 grey when disabled and 0.7 when pressed; alpha stays that of the base.
  if (interactive() && !interactable) return mixTo(base, {0.6f, 0.6f, 0.6f, base.a}, 0.5f);
  if (pressed) return mixTo(base, {0, 0, 0, base.a}, 0.3f);
  if (hovered) return mixTo(base, {1.0f, 0.95f, 0.6f, base.a}, 0.45f);
  return base;
}

}  // namespace engine
