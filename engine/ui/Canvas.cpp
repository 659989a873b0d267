/*
 * Converts between world space and pixel coordinates centred on the transform, and finds the
 * elements under a point. A pointer ray becomes a canvas point in rayToPlane, which interactiveAt
 * can resolve to an element. collect lists parents before children and topmostAt walks the same
 * tree backwards, so both must skip the same subtrees.
 */
#include "engine/ui/Canvas.h"

#include "engine/scene/FieldVisitor.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UIElement.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Canvas::visit(FieldVisitor& v) {
  v.field("size", size);
  v.field("pixelsPerMetre", pixelsPerMetre);
  v.field("eventCamera", eventCamera);
  v.field("sortingOrder", sortingOrder);
  v.field("touchDepth", touchDepth);
}

Vec3 Canvas::toWorld(const Vec2& p) const {
  // At 1000 pixels per metre, x = 250 becomes 0.25 local units; a density of zero or less
  // collapses every point onto the origin.
  const float k = pixelsPerMetre > 0 ? 1.0f / pixelsPerMetre : 0.0f;
  return transform().transformPoint({p.x * k, p.y * k, 0.0f});
}

Vec2 Canvas::toCanvas(const Vec3& world, float* depth) const {
  const Vec3 local = transform().inverseTransformPoint(world);
  // Signed world distance along forward; unlike the returned point, it is not divided by the
  // transform's scale.
  if (depth) *depth = dot(world - transform().position(), transform().forward());
  return {local.x * pixelsPerMetre, local.y * pixelsPerMetre};
}

bool Canvas::rayToPlane(const Vec3& origin, const Vec3& direction, float maxDistance, Vec2& hit, float& distance) const {
  const Vec3 n = transform().forward();
  const float denom = dot(direction, n);
  if (std::fabs(denom) < 1e-6f) return false;  // parallel to the plane
  const float t = dot(transform().position() - origin, n) / denom;
  // t counts lengths of direction, so maxDistance is a true distance only for a unit vector. The
  // negated comparison also rejects NaN.
  if (!(t >= 0.0f) || t > maxDistance) return false;
  distance = t;
  hit = toCanvas(origin + direction * t);
  return true;
}

bool Canvas::insideBounds(const Vec2& p) const {
  const Vec2 half = size * (pixelsPerMetre * 0.5f);
  return std::fabs(p.x) <= half.x && std::fabs(p.y) <= half.y;
}

void Canvas::collect(const Transform& t, std::vector<UIElement*>& out) const {
  const GameObject& g = t.gameObject();
  if (!g.activeInHierarchy()) return;
  if (&t != &transform() && g.getComponent<Canvas>()) return;  // a nested canvas draws its own
  // out already holds the elements of parents and earlier siblings, so only the tail added for
  // this object is filtered.
  const size_t first = out.size();
  g.getComponents(out);
  // Disabled elements neither draw nor take pointers.
  out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                           [](const UIElement* e) { return !e->enabled(); }),
            out.end());
  for (const Transform* ch : t.children()) collect(*ch, out);
}

void Canvas::elements(std::vector<UIElement*>& out) const { collect(transform(), out); }

UIElement* Canvas::topmostAt(const Transform& t, const Vec2& p) const {
  const GameObject& g = t.gameObject();
  if (!g.activeInHierarchy()) return nullptr;
  if (&t != &transform() && g.getComponent<Canvas>()) return nullptr;
  // Reverse draw order, without building the element list (this runs per pointer per frame):
  // children last to first, then this object's own elements last to first.
  const std::vector<Transform*>& children = t.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (UIElement* e = topmostAt(**it, p)) return e;
  const auto& components = g.components();
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    auto* e = dynamic_cast<UIElement*>(it->get());
    // An element that fails a test is passed over, so the pointer can reach one drawn beneath it.
    if (e && e->enabled() && e->interactive() && e->interactable && e->contains(p)) return e;
  }
  return nullptr;
}

UIElement* Canvas::interactiveAt(const Vec2& p) const { return topmostAt(transform(), p); }

}  // namespace engine
