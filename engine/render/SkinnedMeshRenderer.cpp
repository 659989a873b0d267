/*
 * Ties a mesh to the transforms that deform it and yields one matrix per bone for skinning.
 * bindBones fills the bone list by name, skinMatrices calls it when that list is empty and then
 * reads the current pose, and collapseBonesNear edits the resulting matrices. All three match
 * bones by index, so the list must keep the mesh's bone order.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace engine {

void SkinnedMeshRenderer::visit(FieldVisitor& v) {
  v.field("mesh", mesh_.name);
  v.field("rootBone", rootBone);
  v.field("bones", bones);
  v.field("boundsPadding", boundsPadding);
  visitMaterials(v);
  v.state("boundBones", boundCount_);
}

const MeshData* SkinnedMeshRenderer::mesh() const { return mesh_.get(scene().hasWorld() ? &world() : nullptr); }

namespace {

// Depth-first and including the root itself; among duplicate names the first one met in child
// order wins.
Transform* findBelow(Transform& root, const std::string& name) {
  if (root.gameObject().name() == name) return &root;
  for (Transform* c : root.children())
    if (Transform* t = findBelow(*c, name)) return t;
  return nullptr;
}

}  // namespace

bool SkinnedMeshRenderer::bindBones() {
  const MeshData* m = mesh();
  if (!m) return false;
  if (bones.empty()) {
    Transform* root = rootBone.get();
    if (!root) root = &transform();
    bones.reserve(m->boneNames.size());
    // A name that is not found still adds a null entry, which keeps the indices aligned with the
    // mesh. The list is then no longer empty, so later calls recount but do not search again.
    for (const std::string& name : m->boneNames) bones.emplace_back(findBelow(*root, name));
  }
  boundCount_ = 0;
  for (size_t i = 0; i < m->boneNames.size() && i < bones.size(); ++i) boundCount_ += bones[i] ? 1 : 0;
  return boundCount_ == static_cast<int>(m->boneNames.size());
}

void SkinnedMeshRenderer::skinMatrices(std::vector<Mat4>& out) {
  const MeshData* m = mesh();
  out.clear();
  if (!m) return;
  if (bones.empty()) bindBones();
  const Mat4 own = transform().localToWorldMatrix();
  out.resize(m->boneNames.size());
  for (size_t i = 0; i < out.size(); ++i) {
    Transform* b = i < bones.size() ? bones[i].get() : nullptr;
    out[i] = b && i < m->bindPoses.size() ? b->localToWorldMatrix() * m->bindPoses[i] : own;
  }
}

void SkinnedMeshRenderer::collapseBonesNear(std::vector<Mat4>& matrices, const Vec3& point, float radius) const {
  const size_t n = std::min(matrices.size(), bones.size());
  for (size_t i = 0; i < n; ++i) {
    const Transform* b = bones[i].get();
    if (!b) continue;
    const Vec3 at = b->position();
    // The scaling applies first, so any vertex, say (1, 2, 3), becomes (0, 0, 0) and then moves to
    // the bone.
    if ((at - point).magnitude() < radius) matrices[i] = Mat4::translation(at) * Mat4::scaling({0, 0, 0});
  }
}

bool SkinnedMeshRenderer::worldBounds(RenderBounds& out) const {
  bool any = false;
  for (const Ref<Transform>& r : bones) {
    const Transform* t = r.get();
    if (!t) continue;
    const Vec3 p = t->position();
    // The first bound bone seeds both corners; starting from a zero box would pull the world
    // origin into the bounds.
    if (!any) out.min = out.max = p;
    out.min = min(out.min, p);
    out.max = max(out.max, p);
    any = true;
  }
  if (!any) {
    const Vec3 p = transform().position();
    out = {p, p};
  }
  const Vec3 pad{boundsPadding, boundsPadding, boundsPadding};
  out.min = out.min - pad;
  out.max = out.max + pad;
  return true;
}

}  // namespace engine
