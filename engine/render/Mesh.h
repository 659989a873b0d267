#pragma once
// Primitive meshes for drawing shapes: positions and normals per vertex, triangle indices.
// All are centred on the origin; the renderer scales and places them per shape.
#include "engine/math/Vec3.h"

#include <cstdint>
#include <vector>

namespace engine {

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // unit, one per position
  std::vector<uint32_t> indices;  // three per triangle
};

// A cube with unit edges (-0.5..0.5), flat normals (24 vertices).
MeshData makeBoxMesh();
// A sphere of radius 1 with `rings` latitude bands and `segments` longitude bands.
MeshData makeSphereMesh(int rings = 16, int segments = 24);
// An open cylinder of radius 1 along y from -1 to 1 (the capsule's middle).
MeshData makeCylinderMesh(int segments = 24);

}  // namespace engine
