/*
 * Builds primitive meshes as vertex arrays with triangle indices, and merges them into one mesh
 * with or without bone weights. The primitives repeat vertices wherever a normal or texture
 * coordinate must change: at box edges, cap rims and the seam where a full turn closes. The
 * builder's shape calls end in appendWeighted(), which lets merge() transform and append the part,
 * then weights just the new vertices from the current bone state. That state depends on call
 * order: bone() comes before the parts it owns, and blendBone() after bone(), which clears the
 * blend.
 */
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
      // Corners run -1..1 and n has length 1, so halving the sum lands on the unit cube: on the +x
      // face, corner (-1, 1) gives (0.5, -0.5, 0.5) with texture coordinates (0, 1).
      m.positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
      m.normals.push_back(n);
      m.uvs.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
  }
  return m;
}

MeshData makeSphereMesh(int rings, int segments) {
  // Two bands and three segments are the fewest that still enclose a volume.
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  MeshData m;
  const float pi = std::numbers::pi_v<float>;
  for (int r = 0; r <= rings; ++r) {
    const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);  // from +y down
    // The last column repeats the first position with u = 1 instead of 0; sharing one vertex would
    // squeeze the whole texture backwards into the last segment.
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 p{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      m.positions.push_back(p);
      m.normals.push_back(p);
      m.uvs.push_back({static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(r) / static_cast<float>(rings)});
    }
  }
  // Vertices per ring, seam copy included. With 24 segments a row is 25, so ring 2, segment 3
  // starts at vertex 53 and the vertex below it is 78.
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
    const float u = static_cast<float>(s) / static_cast<float>(segments);
    m.positions.push_back(n + Vec3{0, -1, 0});
    m.normals.push_back(n);
    m.uvs.push_back({u, 0});
    m.positions.push_back(n + Vec3{0, 1, 0});
    m.normals.push_back(n);
    m.uvs.push_back({u, 1});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    // Vertices come in pairs, bottom at even and top at odd indices, so segment s uses pairs s and
    // s + 1.
    const uint32_t a = 2 * s;
    for (uint32_t i : {a, a + 1, a + 2, a + 2, a + 1, a + 3}) m.indices.push_back(i);
  }
  return m;
}

void MeshData::bounds(Vec3& lo, Vec3& hi) const {
  lo = hi = Vec3{};
  if (positions.empty()) return;
  // Starting from a real vertex matters: starting from zero would stretch the box of a mesh lying
  // at x 2..3 back to the origin.
  lo = hi = positions.front();
  for (const Vec3& p : positions) {
    lo = min(lo, p);
    hi = max(hi, p);
  }
}

namespace {

// Appends b's vertices and triangles to a (no skin data).
void merge(MeshData& a, const MeshData& b, const Mat4& pose) {
  // Read before anything is appended: b's indices count from its own first vertex, so behind 24
  // existing vertices its index 0 becomes 24.
  const uint32_t base = static_cast<uint32_t>(a.positions.size());
  // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1),
  // the direction (1, 1, 0) becomes (0.5, 1, 0) before it is normalised, while the slope (1, -1,
  // 0) becomes (2, -1, 0).
  const Mat4 normalMat = pose.inverse().transposed();
  for (size_t i = 0; i < b.positions.size(); ++i) {
    a.positions.push_back(pose.multiplyPoint3x4(b.positions[i]));
    a.normals.push_back(normalMat.multiplyVector(b.normals[i]).normalized());
    a.uvs.push_back(i < b.uvs.size() ? b.uvs[i] : Vec2{0, 0});
  }
  for (uint32_t i : b.indices) a.indices.push_back(base + i);
}

// A flat disc of radius 1 at height y facing up (dir +1) or down (-1).
void appendDisc(MeshData& m, int segments, float y, float dir) {
  const float pi = std::numbers::pi_v<float>;
  // The rim starts at centre + 1 and holds segments + 1 vertices, so the last wedge's centre + 2 +
  // s still exists. The rim has its own vertices because the side's normals point outwards, not
  // along y.
  const uint32_t centre = static_cast<uint32_t>(m.positions.size());
  m.positions.push_back({0, y, 0});
  m.normals.push_back({0, dir, 0});
  m.uvs.push_back({0.5f, 0.5f});
  for (int s = 0; s <= segments; ++s) {
    const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
    m.positions.push_back({std::cos(phi), y, std::sin(phi)});
    m.normals.push_back({0, dir, 0});
    m.uvs.push_back({0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
    for (uint32_t i : {centre, centre + 1 + s, centre + 2 + s}) m.indices.push_back(i);
}

}  // namespace

MeshData makeClosedCylinderMesh(int segments) {
  segments = std::max(segments, 3);
  MeshData m = makeCylinderMesh(segments);
  appendDisc(m, segments, 1, 1);
  appendDisc(m, segments, -1, -1);
  // The discs are added at radius 1 to match the side, then everything shrinks together. Normals
  // need no change, being either horizontal or vertical while x and z scale equally.
  for (Vec3& p : m.positions) p = {p.x * 0.5f, p.y, p.z * 0.5f};
  return m;
}

// A capsule of `radius` and end-to-end `height` along y: two hemispheres whose equator rows
// are stitched by the straight middle.
MeshData makeCapsule(float radius, float height, int segments, int capRings) {
  segments = std::max(segments, 3);
  capRings = std::max(capRings, 1);
  // Half the length of the straight middle: radius 0.5 and height 2 give 0.5. A height below 2 *
  // radius gives 0, leaving a sphere.
  const float half = std::max(0.0f, height * 0.5f - radius);
  const float pi = std::numbers::pi_v<float>;
  MeshData m;
  const int rows = 2 * (capRings + 1);  // top pole .. top equator, bottom equator .. bottom pole
  for (int r = 0; r < rows; ++r) {
    const bool top = r <= capRings;
    // With capRings 4, rows 4 and 5 both get k = 4, the equator, but are shifted up and down by
    // half; the band between them is the straight side.
    const int k = top ? r : r - 1;  // latitude step 0..2*capRings, the equator twice
    const float theta = pi * 0.5f * static_cast<float>(k) / static_cast<float>(capRings);
    const float shift = top ? half : -half;
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      m.positions.push_back(n * radius + Vec3{0, shift, 0});
      m.normals.push_back(n);
      const float y = n.y * radius + shift;
      // The v coordinate follows height rather than angle, from 0 at the bottom pole to 1 at the
      // top, so the texture is not stretched differently along the middle.
      m.uvs.push_back({static_cast<float>(s) / static_cast<float>(segments), height > 0 ? 0.5f + y / height : 0.5f});
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r + 1 < static_cast<uint32_t>(rows); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + row;
      for (uint32_t i : {a, b, a + 1, a + 1, b, b + 1}) m.indices.push_back(i);
    }
  return m;
}

MeshData makeCapsuleMesh(int segments, int capRings) { return makeCapsule(0.5f, 2.0f, segments, capRings); }

MeshData makeQuadMesh() {
  MeshData m;
  const float c[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (const auto& p : c) {
    m.positions.push_back({p[0], p[1], 0});
    m.normals.push_back({0, 0, -1});
    m.uvs.push_back({p[0] + 0.5f, p[1] + 0.5f});
  }
  // Corners are listed as on the box's faces, but each triangle is turned the other way round so
  // that its winding agrees with the -z normal.
  m.indices = {0, 2, 1, 0, 3, 2};
  return m;
}

int MeshBuilder::boneIndex(const std::string& name) const {
  for (size_t i = 0; i < mesh_.boneNames.size(); ++i)
    if (mesh_.boneNames[i] == name) return static_cast<int>(i);
  return -1;
}

MeshBuilder& MeshBuilder::bone(const std::string& name, const Mat4& restLocalToMesh) {
  // A name seen before selects that bone again and keeps its first bind pose; the matrix passed
  // this time is then ignored.
  bone_ = boneIndex(name);
  if (bone_ < 0) {
    // Vertices appended before the first bone get weighted to it as well.
    mesh_.weights.resize(mesh_.positions.size());
    bone_ = static_cast<int>(mesh_.boneNames.size());
    mesh_.boneNames.push_back(name);
    mesh_.bindPoses.push_back(restLocalToMesh.inverse());
  }
  blend_ = -1;
  return *this;
}

MeshBuilder& MeshBuilder::blendBone(const std::string& other, float atJoint) {
  // An unknown name also gives -1, so a bone that has not been added yet means no blend.
  blend_ = other.empty() ? -1 : boneIndex(other);
  blendAtEnd_ = std::clamp(atJoint, 0.0f, 1.0f);
  return *this;
}

void MeshBuilder::appendWeighted(const MeshData& part, const Mat4& pose) {
  const size_t first = mesh_.positions.size();
  merge(mesh_, part, pose);
  // With no bone set, the mesh stays unskinned and gets no weights.
  if (bone_ < 0) return;
  mesh_.weights.resize(mesh_.positions.size());
  float reach = 0;
  if (blend_ >= 0) {
    Vec3 lo = mesh_.positions[first], hi = lo;
    for (size_t i = first; i < mesh_.positions.size(); ++i) {
      lo = min(lo, mesh_.positions[i]);
      hi = max(hi, mesh_.positions[i]);
    }
    const Vec3 size = hi - lo;
    // Half the longest side of the placed part's box, measured along the mesh axes, so a rotated
    // part is measured as it lies.
    reach = std::max({size.x, size.y, size.z}) * 0.5f;
  }
  const Mat4& toBone = mesh_.bindPoses[static_cast<size_t>(bone_)];
  for (size_t i = first; i < mesh_.positions.size(); ++i) {
    BoneWeights& w = mesh_.weights[i];
    w.bone = {static_cast<uint16_t>(bone_), 0, 0, 0};
    w.weight = {1, 0, 0, 0};
    if (blend_ >= 0 && reach > 0) {
      // The bind pose takes the vertex into the bone's space, where the joint is the origin, so
      // its length is the distance to the joint. With reach 0.2, distance 0.1 and 0.5 at the
      // joint, the other bone gets 0.25 and this one 0.75.
      const float fromJoint = toBone.multiplyPoint3x4(mesh_.positions[i]).magnitude();
      const float other = blendAtEnd_ * std::clamp(1.0f - fromJoint / reach, 0.0f, 1.0f);
      w.bone[1] = static_cast<uint16_t>(blend_);
      w.weight = {1 - other, other, 0, 0};
    }
  }
}

MeshBuilder& MeshBuilder::append(const MeshData& part, const Mat4& pose) {
  appendWeighted(part, pose);
  return *this;
}

MeshBuilder& MeshBuilder::box(const Vec3& center, const Quat& r, const Vec3& size) {
  appendWeighted(makeBoxMesh(), Mat4::trs(center, r, size));
  return *this;
}

MeshBuilder& MeshBuilder::sphere(const Vec3& center, float radius) {
  appendWeighted(makeSphereMesh(10, 16), Mat4::trs(center, Quat::identity(), {radius, radius, radius}));
  return *this;
}

MeshBuilder& MeshBuilder::capsule(const Vec3& center, const Quat& r, float radius, float height) {
  // Built at its real size instead of scaled, since uneven scaling would flatten or stretch the
  // round ends.
  appendWeighted(makeCapsule(radius, std::max(height, 2 * radius), 16, 4), Mat4::trs(center, r, {1, 1, 1}));
  return *this;
}

MeshBuilder& MeshBuilder::cylinder(const Vec3& center, const Quat& r, float radius, float height) {
  // The source has radius 0.5 but half-height 1, hence the different factors: radius 0.1 and
  // height 0.6 scale by (0.2, 0.3, 0.2).
  appendWeighted(makeClosedCylinderMesh(16), Mat4::trs(center, r, {2 * radius, height * 0.5f, 2 * radius}));
  return *this;
}

}  // namespace engine
