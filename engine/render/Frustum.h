#pragma once
// View frustum as six planes, and tests of boxes against it. Free functions on plain data.
#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"

namespace engine {

struct RenderBounds;

struct Plane {
  Vec3 normal{0, 1, 0};  // points into the frustum (not necessarily unit length)
  float d = 0;           // dot(normal, p) + d >= 0 inside
};

struct Frustum {
  Plane planes[6];  // left, right, bottom, top, near, far
};

// The frustum of a view-projection matrix (clip depth -1..1, as Mat4::perspective makes).
Frustum frustumFromViewProjection(const Mat4& viewProjection);
// False only when the box lies wholly outside one plane (conservative: a box near a corner
// may count as inside).
bool intersects(const Frustum& f, const RenderBounds& box);

}  // namespace engine
