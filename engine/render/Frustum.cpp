#include "engine/render/Frustum.h"

#include "engine/render/Renderer.h"

namespace engine {

Frustum frustumFromViewProjection(const Mat4& m) {
  // Each plane is the last row of the matrix plus or minus one of the others.
  auto row = [&](int r) { return Plane{{m.at(r, 0), m.at(r, 1), m.at(r, 2)}, m.at(r, 3)}; };
  const Plane w = row(3);
  Frustum f;
  for (int i = 0; i < 3; ++i) {
    const Plane a = row(i);
    f.planes[2 * i] = {w.normal + a.normal, w.d + a.d};
    f.planes[2 * i + 1] = {w.normal - a.normal, w.d - a.d};
  }
  return f;
}

bool intersects(const Frustum& f, const RenderBounds& box) {
  for (const Plane& p : f.planes) {
    // The corner furthest along the plane's normal: if even it is outside, the box is.
    const Vec3 far{p.normal.x >= 0 ? box.max.x : box.min.x, p.normal.y >= 0 ? box.max.y : box.min.y,
                   p.normal.z >= 0 ? box.max.z : box.min.z};
    if (dot(p.normal, far) + p.d < 0) return false;
  }
  return true;
}

}  // namespace engine
