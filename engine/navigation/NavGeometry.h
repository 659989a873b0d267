#pragma once
// NavGeometry: the triangle soup a navigation mesh is baked from (world space, metres).
// Winding: cross(b - a, c - a) points out of the solid (up for a floor); the add helpers below
// take care of it. Everything walkable or blocking goes in; the baker keeps surfaces no steeper
// than the slope limit and carves out what the agent cannot pass.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

#include <cstddef>
#include <vector>

namespace engine {

struct NavGeometry {
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle

  size_t triangleCount() const { return indices.size() / 3; }
  void clear() {
    vertices.clear();
    indices.clear();
  }
  void addTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
  // A box of full edge lengths `size`, centred at `center`, turned by `rotation`.
  void addBox(const Vec3& center, const Quat& rotation, const Vec3& size);
  // Spheres and capsules as their bounding boxes in their own frame (conservative for
  // obstacles; a sphere or capsule is never a floor). axis: 0 x, 1 y, 2 z.
  void addSphere(const Vec3& center, float radius);
  void addCapsule(const Vec3& center, const Quat& rotation, float radius, float height, int axis);
  // Convex points (a hull's vertices in world space) as their bounding box along `rotation`.
  void addPointsBox(const Vec3* points, size_t count, const Vec3& origin, const Quat& rotation);
  bool isFinite() const;

  // Readers refuse more than this many triangles.
  static constexpr size_t kMaxTriangles = 2'000'000;
};

}  // namespace engine
