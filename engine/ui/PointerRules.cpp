/*
 * Turns one pointer sample per frame into calls on UI elements. findPointerTarget picks the
 * nearest usable canvas and the element on it; updatePointer compares that with the PointerState
 * kept from the last frame to choose between down, drag, up and click. The caller must pass the
 * same state back each frame, since edges are found by comparing with it.
 */
#include "engine/ui/PointerRules.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIElement.h"

#include <cmath>

namespace engine {

namespace {

// Distances within 1e-5 m count as a tie, which the higher sortingOrder wins; with equal orders
// the canvas earlier in the list stays.
bool better(const PointerTarget& a, const Canvas& ca, const PointerTarget& best) {
  if (!best.canvas) return true;
  if (a.distance < best.distance - 1e-5f) return true;
  return std::fabs(a.distance - best.distance) <= 1e-5f && ca.sortingOrder > best.canvas->sortingOrder;
}

bool usable(const Canvas* c) { return c && c->isActiveAndEnabled() && c->pixelsPerMetre > 0; }

}  // namespace

PointerTarget findPointerTarget(const std::vector<Canvas*>& canvases, const PointerSample& s) {
  PointerTarget best;
  for (Canvas* c : canvases) {
    if (!usable(c)) continue;
    PointerTarget t;
    t.canvas = c;
    if (s.kind == PointerKind::Ray) {
      if (!c->rayToPlane(s.origin, s.direction, s.maxDistance, t.point, t.distance)) continue;
      if (!c->insideBounds(t.point)) continue;
      t.world = s.origin + s.direction * t.distance;
      // A bare canvas still counts as a hit, with a null element, so it blocks canvases behind it.
      t.element = c->interactiveAt(t.point);
    } else {
      float depth = 0;
      t.point = c->toCanvas(s.origin, &depth);
      t.distance = std::fabs(depth);
      // With touchDepth 0.02 and radius 0.01 the point reaches 0.03 m from the plane; at 1000
      // units per metre `grow` below is 10 units.
      if (t.distance > c->touchDepth + s.radius) continue;
      // The radius widens the rectangles by as many canvas units.
      const float grow = s.radius * c->pixelsPerMetre;
      UIElement* e = c->interactiveAt(t.point);
      if (!e && grow > 0) {
        // Nearest point of the sphere's footprint: try the four sides.
        for (const Vec2 d : {Vec2{grow, 0}, Vec2{-grow, 0}, Vec2{0, grow}, Vec2{0, -grow}})
          if ((e = c->interactiveAt(t.point + d))) break;
      }
      if (!e) continue;
      t.element = e;
      t.world = s.origin;
    }
    if (better(t, *c, best)) best = t;
  }
  return best;
}

void updatePointer(PointerState& state, const PointerSample& s, const std::vector<Canvas*>& canvases) {
  UIElement* down = state.down.get();
  if (!s.active) {
    if (down) down->pointerUp();
    state = PointerState{};
    return;
  }
  const PointerTarget t = findPointerTarget(canvases, s);
  state.onCanvas = t.canvas != nullptr;
  state.hit = t.world;
  state.hovered = t.element;

  if (s.kind == PointerKind::Touch) {
    // For touch, `down` doubles as the element touched last frame, so a resting point does not
    // click again.
    if (t.element != down) {
      if (down) down->pointerUp();
      state.down = t.element;
      if (t.element) {
        t.element->pointerDown(t.point);
        t.element->click();
      }
    } else if (down) {
      down->pointerDrag(t.point);
    }
    state.wasPressed = t.element != nullptr;
    return;
  }

  const bool pressEdge = s.pressed && !state.wasPressed;
  const bool releaseEdge = !s.pressed && state.wasPressed;
  state.wasPressed = s.pressed;
  // A press that starts off any element leaves `down` empty, so sliding onto one while held does
  // not press it.
  if (pressEdge && t.element) {
    state.down = t.element;
    t.element->pointerDown(t.point);
    return;
  }
  if (s.pressed && down) {
    // Dragging follows the ray across the whole plane of the element's canvas, so a slider
    // keeps moving past its ends and past the canvas edge.
    if (Canvas* c = down->canvas()) {
      Vec2 p;
      float dist = 0;
      if (c->rayToPlane(s.origin, s.direction, 1e4f, p, dist)) down->pointerDrag(p);
    }
    return;
  }
  if (releaseEdge && down) {
    // Cleared before the callbacks, so code they run already finds the pointer released.
    state.down = Ref<UIElement>();
    down->pointerUp();
    if (t.element == down) down->click();
  }
}

}  // namespace engine
