#pragma once
// Canvas: a flat world-space menu. Its plane is the object's local x/y plane through the
// object's position, x right and y up as seen by a viewer behind it on the -z side (turn the
// object to look away from the head to face it). Elements on child objects have rectangles in
// canvas units; `pixelsPerMetre` canvas units make one metre of the object's local frame (the
// object's scale applies on top, so a menu scaled to 0 shrinks with its content). A pointer
// reaches an element when its ray crosses the plane inside the element's rectangle, or when a
// touch point lies in the element's volume: the rectangle stretched `touchDepth` metres in
// front of and behind the plane.
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <vector>

namespace engine {

class UIElement;

class Canvas final : public Component {
  ZOV_COMPONENT(Canvas)
 public:
  void visit(FieldVisitor& v) override;

  // The world point of a canvas point on the plane.
  Vec3 toWorld(const Vec2& p) const;
  // The canvas point a world point projects to, and its signed distance from the plane along
  // the canvas's forward axis (m, positive behind the face).
  Vec2 toCanvas(const Vec3& world, float* depth = nullptr) const;
  // Where a ray (unit direction) crosses the plane within maxDistance (m), from either side.
  bool rayToPlane(const Vec3& origin, const Vec3& direction, float maxDistance, Vec2& hit, float& distance) const;
  // True when p lies within the canvas's own size.
  bool insideBounds(const Vec2& p) const;

  // Active, enabled elements of this canvas in draw order (nested canvases own their subtrees).
  void elements(std::vector<UIElement*>& out) const;
  // The topmost interactive, interactable element whose rectangle holds p, or null.
  UIElement* interactiveAt(const Vec2& p) const;

  // --- designer-set ---
  Vec2 size{0.4f, 0.3f};          // m (local frame), the panel's extent; centred on the object
  float pixelsPerMetre = 1000.0f; // canvas units per metre
  Ref<Transform> eventCamera;     // the camera screen pointers use (the head, via InitCamToCanvas)
  int sortingOrder = 0;           // higher draws later and wins pointers on equal distance
  float touchDepth = 0.02f;       // m, half the thickness of an element's touch volume

 private:
  void collect(const Transform& t, std::vector<UIElement*>& out) const;
  UIElement* topmostAt(const Transform& t, const Vec2& p) const;
};

}  // namespace engine
