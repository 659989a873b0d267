#pragma once
// Linear blend skinning on the CPU: each vertex is the weighted sum of its bind-pose position
// carried by its bones' skin matrices (bone local-to-world times the bone's bind pose).
#include "engine/math/Mat4.h"
#include "engine/render/Mesh.h"

#include <span>
#include <vector>

namespace engine {

// Writes the skinned positions and normals of every vertex of mesh (resized to its vertex
// count; no allocation once they have that size). Bones outside `skin` count as identity, so
// a mesh bound to fewer bones than it names stays whole. False when the mesh is not skinned.
bool skinVertices(const MeshData& mesh, std::span<const Mat4> skin, std::vector<Vec3>& positions, std::vector<Vec3>& normals);

}  // namespace engine
