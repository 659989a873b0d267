#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

MeshData makeBoxMesh() {
  MeshData m;
  // Each face: normal n, and two in-plane axes u, v with u x v = n.
  const Vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const auto& f : faces) {
    const Vec3 n = f[0], u = f[1], v = f[2];
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      m.positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
      m.normals.push_back(n);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
  }
  return m;
}

MeshData makeSphereMesh(int rings, int segments) {
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  MeshData m;
  const float pi = std::numbers::pi_v<float>;
  for (int r = 0; r <= rings; ++r) {
    const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);  // from +y down
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 p{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      m.positions.push_back(p);
      m.normals.push_back(p);
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + row;
      for (uint32_t i : {a, b, a + 1, a + 1, b, b + 1}) m.indices.push_back(i);
    }
  return m;
}

MeshData makeCylinderMesh(int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  const float pi = std::numbers::pi_v<float>;
  for (int s = 0; s <= segments; ++s) {
    const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
    const Vec3 n{std::cos(phi), 0, std::sin(phi)};
    m.positions.push_back(n + Vec3{0, -1, 0});
    m.normals.push_back(n);
    m.positions.push_back(n + Vec3{0, 1, 0});
    m.normals.push_back(n);
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    const uint32_t a = 2 * s;
    for (uint32_t i : {a, a + 1, a + 2, a + 2, a + 1, a + 3}) m.indices.push_back(i);
  }
  return m;
}

}  // namespace engine
