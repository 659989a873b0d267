/*
 * Holds a polyline's points and drawing settings. An index outside the list is ignored on write
 * and read as the origin, and worldPoint() builds on that read to give world coordinates whichever
 * space the points are kept in.
 */
#include "engine/render/LineRenderer.h"

#include "engine/scene/Transform.h"

#include <algorithm>

namespace engine {

void LineRenderer::visit(FieldVisitor& v) {
  v.field("points", points);
  v.field("width", width);
  v.field("color", color);
  v.field("useWorldSpace", useWorldSpace);
}

void LineRenderer::setPositionCount(int n) { points.resize(static_cast<size_t>(std::max(n, 0))); }

void LineRenderer::setPosition(int index, const Vec3& p) {
  if (index >= 0 && index < positionCount()) points[static_cast<size_t>(index)] = p;
}

Vec3 LineRenderer::getPosition(int index) const {
  return index >= 0 && index < positionCount() ? points[static_cast<size_t>(index)] : Vec3{};
}

Vec3 LineRenderer::worldPoint(int index) const {
  // A bad index reads as the local origin, so with useWorldSpace off the result is where the
  // transform places that origin.
  const Vec3 p = getPosition(index);
  return useWorldSpace ? p : transform().transformPoint(p);
}

}  // namespace engine
