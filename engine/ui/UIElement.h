#pragma once
// UIElement: the base of everything drawn on a Canvas (panel/image, text, button, toggle,
// slider). It sits on a child object of the canvas (any depth) and owns a rectangle in canvas
// units: `position` is its centre from the canvas centre (x right, y up), `size` its width and
// height. Elements draw in hierarchy order (parent before children, children in order), so a
// later one covers an earlier one. Only interactive kinds (buttons, toggles, sliders) take
// pointers; the topmost interactive element under a pointer gets it, text and images never
// block. Pointer events come only from the pointer rules (PointerRules.h).
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas;
struct UIDrawList;
struct FontData;

class UIElement : public Component {
 public:
  void visit(FieldVisitor& v) override;

  // The nearest Canvas on this object or up its parent chain, or null.
  Canvas* canvas() const;
  Vec2 rectMin() const { return position - size * 0.5f; }
  Vec2 rectMax() const { return position + size * 0.5f; }
  bool contains(const Vec2& p) const;

  virtual bool interactive() const { return false; }
  // Appends this element's quads (canvas units).
  virtual void draw(UIDrawList& out, const FontData& font) const = 0;

  // --- pointer events (points in canvas units) ---
  // A pointer went down on this element (trigger or button pressed over it, or a touch entered).
  virtual void pointerDown(const Vec2& /*p*/) {}
  // The pointer that went down here moved while held (rays: where it meets the canvas plane).
  virtual void pointerDrag(const Vec2& /*p*/) {}
  // That pointer let go (released anywhere, or the touch left the element's volume).
  virtual void pointerUp() {}
  // A completed press: ray released over the element it went down on, or a touch entry.
  virtual void click() {}

  // Read-outs the pointer system refreshes every frame: some pointer points at the element /
  // holds it down.
  void setPointerState(bool hover, bool down) {
    hovered = hover;
    pressed = down;
  }
  bool isHovered() const { return hovered; }
  bool isPressed() const { return pressed; }

  // --- designer-set ---
  Vec2 position{0, 0};    // canvas units, centre from the canvas centre
  Vec2 size{100, 30};     // canvas units
  Color color{1, 1, 1, 1};
  bool interactable = true;  // interactive kinds only: false ignores pointers (drawn faded)

 protected:
  // The element colour shaded by the pointer state (hover lighter, pressed darker).
  Color stateColor(const Color& base) const;

  // --- run-time state ---
  bool hovered = false;
  bool pressed = false;
};

}  // namespace engine
