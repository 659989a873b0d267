#pragma once
// A batch of coloured line segments collected on the CPU each frame and drawn in one call:
// the floor grid, trigger outlines, skeletons, joints and controller targets.
#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

#include <vector>

namespace engine {

struct LineVertex {
  Vec3 position;
  Color color;
};

class DebugLines {
 public:
  void line(const Vec3& a, const Vec3& b, const Color& c);
  // Edges of a box of full size `size` centred at `center` with orientation r.
  void box(const Vec3& center, const Quat& r, const Vec3& size, const Color& c);
  // Three axis lines of length `length` (x red, y green, z blue) at a pose.
  void axes(const Vec3& p, const Quat& r, float length);
  // Grid lines on the plane y = 0 every `spacing` m out to +-halfExtent m.
  void grid(float halfExtent, float spacing, const Color& minor, const Color& major);
  void clear() { vertices_.clear(); }
  const std::vector<LineVertex>& vertices() const { return vertices_; }

 private:
  std::vector<LineVertex> vertices_;  // two per segment
};

}  // namespace engine
