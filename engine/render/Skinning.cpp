/*
 * Blends up to four bone matrices per vertex into new positions and normals, and falls back to the
 * bind pose where the weights or the blended normal give nothing usable.
 */
#include "engine/render/Skinning.h"

namespace engine {

bool skinVertices(const MeshData& mesh, std::span<const Mat4> skin, std::vector<Vec3>& positions, std::vector<Vec3>& normals) {
  if (!mesh.skinned()) return false;
  const size_t n = mesh.positions.size();
  positions.resize(n);
  normals.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const BoneWeights& w = mesh.weights[i];
    Vec3 p{}, nr{};
    float total = 0;
    for (int k = 0; k < 4; ++k) {
      const float wk = w.weight[static_cast<size_t>(k)];
      if (wk <= 0) continue;
      const size_t b = w.bone[static_cast<size_t>(k)];
      const Vec3 src = mesh.positions[i];
      const Vec3 srcN = mesh.normals[i];
      if (b < skin.size()) {
        p = p + skin[b].multiplyPoint3x4(src) * wk;
        nr = nr + skin[b].multiplyVector(srcN) * wk;
      } else {
        p = p + src * wk;
        nr = nr + srcN * wk;
      }
      total += wk;
    }
    if (total <= 0) {
      positions[i] = mesh.positions[i];
      normals[i] = mesh.normals[i];
      continue;
    }
    // Dividing by the weights used makes up for sums other than 1: weights 0.5 and 0.3 give a sum
    // that is divided by 0.8.
    positions[i] = p * (1.0f / total);
    const float len = nr.magnitude();
    // Bones turned against each other can cancel the normal to almost zero, which cannot be
    // normalised.
    normals[i] = len > 1e-12f ? nr * (1.0f / len) : mesh.normals[i];
  }
  return true;
}

}  // namespace engine
