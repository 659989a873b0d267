/*
 * Feeds a mesh renderer's name and box to drawing and visibility tests: the handle resolves the
 * name to a mesh, and that mesh's own box is carried into world space.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

void MeshRenderer::visit(FieldVisitor& v) {
  v.field("mesh", mesh_.name);
  visitMaterials(v);
}

const std::shared_ptr<const MeshData>& MeshRenderer::sharedMesh() const { return mesh_.shared(scene().hasWorld() ? &world() : nullptr); }

RenderBounds transformBounds(const Mat4& m, const Vec3& lo, const Vec3& hi) {
  RenderBounds b;
  bool first = true;
  // Bits 0, 1 and 2 of i choose hi over lo for x, y and z: i = 5 gives (hi.x, lo.y, hi.z).
  // Rotation can make any corner the extreme.
  for (int i = 0; i < 8; ++i) {
    const Vec3 c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    const Vec3 w = m.multiplyPoint3x4(c);
    if (first) b.min = b.max = w;
    b.min = min(b.min, w);
    b.max = max(b.max, w);
    first = false;
  }
  return b;
}

bool MeshRenderer::worldBounds(RenderBounds& out) const {
  const MeshData* m = mesh();
  if (!m || m->positions.empty()) return false;
  Vec3 lo, hi;
  m->bounds(lo, hi);
  out = transformBounds(transform().localToWorldMatrix(), lo, hi);
  return true;
}

}  // namespace engine
