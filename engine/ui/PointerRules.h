#pragma once
// The pointer rules, one set for every way of pointing at a menu: a controller ray (trigger to
// press), the desktop mouse (a ray from the viewer's camera, button to press) and touch (a
// fingertip or hand point entering an element's volume).
//
// Ray (and mouse), each frame:
//   - the target is the first canvas the ray crosses (nearest; higher sortingOrder on a tie)
//     and, on it, the topmost interactive element under the crossing point; it is hovered;
//   - press edge over a target: that element goes down (pointerDown);
//   - while held: the element that went down is dragged to where the ray meets its canvas plane;
//   - release edge: it goes up, and it is clicked if the ray still targets it.
// Touch, each frame:
//   - the target is the topmost interactive element whose volume holds the point (nearest
//     canvas plane first);
//   - a target different from last frame's: the old one goes up (no click), the new one goes
//     down and is clicked at once: one press per entry, however long the point rests inside;
//   - the same target: it is dragged to the point.
// A pointer that is switched off, or whose element is gone, lets go without a click.
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIElement.h"

#include <vector>

namespace engine {

class Canvas;

enum class PointerKind : int { Ray, Touch };

struct PointerSample {
  PointerKind kind = PointerKind::Ray;
  bool active = true;       // false: the pointer is off this frame (lets go)
  Vec3 origin{};            // ray start, or the touch point (world, m)
  Vec3 direction{0, 0, 1};  // ray: unit direction
  float maxDistance = 3.0f; // ray: m
  float radius = 0.0f;      // touch: the point's radius (m), widening the volumes
  bool pressed = false;     // ray: trigger or button held
};

struct PointerTarget {
  UIElement* element = nullptr;  // interactive element, or null over bare canvas
  Canvas* canvas = nullptr;      // the canvas reached, or null
  Vec2 point{};                  // canvas units
  float distance = 0;            // ray: m along the ray; touch: |depth| from the plane
  Vec3 world{};                  // where the ray meets the plane (or the touch point)
};

struct PointerState {
  Ref<UIElement> hovered;
  Ref<UIElement> down;    // the element that went down and has not gone up yet
  bool wasPressed = false;
  bool onCanvas = false;  // the last sample reached a canvas (rays draw to `hit` then)
  Vec3 hit{};
};

// What a sample points at among the canvases (null canvases are skipped).
PointerTarget findPointerTarget(const std::vector<Canvas*>& canvases, const PointerSample& s);

// Runs one frame of the rules above for one pointer.
void updatePointer(PointerState& state, const PointerSample& s, const std::vector<Canvas*>& canvases);

}  // namespace engine
