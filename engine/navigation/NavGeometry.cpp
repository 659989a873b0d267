/*
 * Gathers world-space triangles, reducing solid shapes to boxes. Spheres, capsules and point sets
 * only work out a centre, a rotation and a size for addBox(), which sends twelve triangles through
 * addTriangle(). Each triangle brings its own three vertices, so none are shared between faces.
 */
#include "engine/navigation/NavGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

void NavGeometry::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  // At the limit the call changes nothing, which keeps vertices and indices in step.
  if (triangleCount() >= kMaxTriangles) return;
  const int base = static_cast<int>(vertices.size());
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  indices.push_back(base);
  indices.push_back(base + 1);
  indices.push_back(base + 2);
}

void NavGeometry::addBox(const Vec3& center, const Quat& rotation, const Vec3& size) {
  // Written as a negation so that a NaN size is refused; negative sizes pass and are made positive
  // below.
  if (!(std::fabs(size.x) >= 0 && std::fabs(size.y) >= 0 && std::fabs(size.z) >= 0)) return;
  const Vec3 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
  const Quat q = rotation.isZero() ? Quat::identity() : rotation.normalized();
  auto corner = [&](int i) {
    // The bits of i pick the signs: 5 is binary 101, so +x, -y, +z.
    const Vec3 l{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    return center + q * l;
  };
  // Each face as two triangles; the winding is fixed per triangle against the face's outward
  // normal, so a mirrored frame cannot turn the box inside out.
  static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  static const Vec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (int f = 0; f < 6; ++f) {
    const Vec3 out = q * normals[f];
    const Vec3 c0 = corner(faces[f][0]), c1 = corner(faces[f][1]), c2 = corner(faces[f][2]), c3 = corner(faces[f][3]);
    auto tri = [&](const Vec3& a, const Vec3& b, const Vec3& c) {
      if (dot(cross(b - a, c - a), out) >= 0)
        addTriangle(a, b, c);
      else
        addTriangle(a, c, b);
    };
    tri(c0, c1, c2);
    tri(c0, c2, c3);
  }
}

void NavGeometry::addSphere(const Vec3& center, float radius) {
  const float d = std::fabs(radius) * 2.0f;
  addBox(center, Quat::identity(), {d, d, d});
}

void NavGeometry::addCapsule(const Vec3& center, const Quat& rotation, float radius, float height, int axis) {
  const float d = std::fabs(radius) * 2.0f;
  Vec3 size{d, d, d};
  // The long axis is at least the diameter: radius 0.5 with height 0.6 still gives 1.
  size[std::clamp(axis, 0, 2)] = std::max(std::fabs(height), d);
  addBox(center, rotation, size);
}

void NavGeometry::addPointsBox(const Vec3* points, size_t count, const Vec3& origin, const Quat& rotation) {
  if (!points || count == 0) return;
  const Quat q = rotation.isZero() ? Quat::identity() : rotation.normalized();
  const Quat inv = q.inverse();
  Vec3 lo = inv * (points[0] - origin), hi = lo;
  for (size_t i = 1; i < count; ++i) {
    // Measured in the box's own axes around origin, so a turned hull gets a box that follows
    // rotation and not the world axes.
    const Vec3 l = inv * (points[i] - origin);
    lo = min(lo, l);
    hi = max(hi, l);
  }
  addBox(origin + q * ((lo + hi) * 0.5f), q, hi - lo);
}

bool NavGeometry::isFinite() const {
  return std::all_of(vertices.begin(), vertices.end(), [](const Vec3& v) { return v.isFinite(); });
}

}  // namespace engine
