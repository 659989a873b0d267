#pragma once
// Meshes as plain data: positions, normals and texture coordinates per vertex, triangle
// indices, and for skinned meshes up to four bone weights per vertex with the bones' bind
// poses. The primitives are centred on the origin; MeshBuilder merges primitives placed at
// local poses into one procedural mesh (props, bodies).
#include "engine/math/Mat4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct BoneWeights {
  std::array<uint16_t, 4> bone{0, 0, 0, 0};  // indices into MeshData::boneNames
  std::array<float, 4> weight{0, 0, 0, 0};   // sum 1 for a skinned vertex
};

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // unit, one per position
  std::vector<Vec2> uvs;      // one per position (0..1 across a face)
  std::vector<uint32_t> indices;  // three per triangle
  // Skinned meshes only: one entry per position, and per bone its name and bind pose (the
  // inverse of the bone's local-to-mesh matrix when the mesh was made).
  std::vector<BoneWeights> weights;
  std::vector<std::string> boneNames;
  std::vector<Mat4> bindPoses;

  bool skinned() const { return !boneNames.empty() && weights.size() == positions.size(); }
  // Smallest box around the positions (both zero for an empty mesh).
  void bounds(Vec3& lo, Vec3& hi) const;
};

// A cube with unit edges (-0.5..0.5), flat normals (24 vertices).
MeshData makeBoxMesh();
// A sphere of radius 1 with `rings` latitude bands and `segments` longitude bands.
MeshData makeSphereMesh(int rings = 16, int segments = 24);
// An open cylinder of radius 1 along y from -1 to 1 (the capsule's middle).
MeshData makeCylinderMesh(int segments = 24);
// A closed cylinder of radius 0.5 along y from -1 to 1 (caps included).
MeshData makeClosedCylinderMesh(int segments = 24);
// A capsule of radius 0.5 along y, 2 m tall end to end.
MeshData makeCapsuleMesh(int segments = 24, int capRings = 6);
// A capsule of `radius` and end-to-end `height` (at least 2 radius) along y.
MeshData makeCapsule(float radius, float height, int segments = 16, int capRings = 4);
// A 1 x 1 square in the x-y plane facing -z.
MeshData makeQuadMesh();

// Appends primitives at local poses into one mesh. With a bone set, appended vertices are
// weighted fully to it; blendBone() lets vertices near one end share their weight.
class MeshBuilder {
 public:
  // Full sizes in metres.
  MeshBuilder& box(const Vec3& center, const Quat& r, const Vec3& size);
  MeshBuilder& sphere(const Vec3& center, float radius);
  // Along the local y axis of r; height end to end.
  MeshBuilder& capsule(const Vec3& center, const Quat& r, float radius, float height);
  MeshBuilder& cylinder(const Vec3& center, const Quat& r, float radius, float height);
  MeshBuilder& append(const MeshData& part, const Mat4& pose);

  // Skinning: later primitives are weighted to `bone` (added on first use with its bind pose,
  // the inverse of its rest local-to-mesh matrix).
  MeshBuilder& bone(const std::string& name, const Mat4& restLocalToMesh);
  // Later primitives blend towards `other` (a bone added before) near the current bone's
  // origin, the joint between them: the weight of `other` falls linearly from `atJoint` at the
  // joint to 0 at half the primitive's longest side from it. Empty: no blend.
  MeshBuilder& blendBone(const std::string& other, float atJoint = 0.5f);

  MeshData take() { return std::move(mesh_); }
  const MeshData& mesh() const { return mesh_; }

 private:
  int boneIndex(const std::string& name) const;
  void appendWeighted(const MeshData& part, const Mat4& pose);

  MeshData mesh_;
  int bone_ = -1;
  int blend_ = -1;
  float blendAtEnd_ = 0.5f;
};

}  // namespace engine
