#pragma once
// LineRenderer: a polyline through `points` (world space, or this object's local space when
// useWorldSpace is off), `width` metres wide, in one colour; the viewer draws it as a ribbon
// that faces the eye. Shown while the component is enabled. Ray curves and balloon strings.
#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

#include <vector>

namespace engine {

class LineRenderer final : public Component {
  ZOV_COMPONENT(LineRenderer)
 public:
  void visit(FieldVisitor& v) override;

  std::vector<Vec3> points;
  float width = 0.01f;  // m
  Color color{1, 1, 1, 1};
  bool useWorldSpace = true;

  int positionCount() const { return static_cast<int>(points.size()); }
  // Resizes the list; new points sit at the origin. Negative counts give 0.
  void setPositionCount(int n);
  // Ignored outside 0..positionCount()-1.
  void setPosition(int index, const Vec3& p);
  Vec3 getPosition(int index) const;
  // The index-th point in world space.
  Vec3 worldPoint(int index) const;
};

}  // namespace engine
