/*
 * Breaks boxes, axes and grids into plain segments; every shape ends in line(), which appends two
 * vertices to one shared list.
 */
#include "engine/render/DebugLines.h"

#include <cmath>

namespace engine {

void DebugLines::line(const Vec3& a, const Vec3& b, const Color& c) {
  vertices_.push_back({a, c});
  vertices_.push_back({b, c});
}

void DebugLines::box(const Vec3& center, const Quat& r, const Vec3& size, const Color& c) {
  Vec3 p[8];
  for (int i = 0; i < 8; ++i) {
    const Vec3 local{(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y, (i & 4 ? 0.5f : -0.5f) * size.z};
    p[i] = center + r * local;
  }
  // Index bits 1, 2 and 4 pick the x, y and z side; joining i to i | bit only where the bit is
  // clear gives each of the 12 edges once.
  for (int i = 0; i < 8; ++i)
    for (int bit : {1, 2, 4})
      if (!(i & bit)) line(p[i], p[i | bit], c);
}

void DebugLines::axes(const Vec3& p, const Quat& r, float length) {
  line(p, p + r * Vec3::right() * length, {1, 0.2f, 0.2f, 1});
  line(p, p + r * Vec3::up() * length, {0.2f, 1, 0.2f, 1});
  line(p, p + r * Vec3::forward() * length, {0.3f, 0.5f, 1, 1});
}

void DebugLines::grid(float halfExtent, float spacing, const Color& minor, const Color& major) {
  if (!(spacing > 0.0f) || !(halfExtent > 0.0f)) return;
  const int n = static_cast<int>(std::floor(halfExtent / spacing));
  // Cut to whole cells: halfExtent 10 with spacing 3 gives n = 3 and lines ending at 9.
  const float e = static_cast<float>(n) * spacing;
  for (int i = -n; i <= n; ++i) {
    const float t = static_cast<float>(i) * spacing;
    const Color& c = (i % 5 == 0) ? major : minor;
    line({t, 0, -e}, {t, 0, e}, c);
    line({-e, 0, t}, {e, 0, t}, c);
  }
}

}  // namespace engine
