#pragma once
// SkinnedMeshRenderer: draws a skinned mesh (by content name, see MeshLibrary) deformed by its
// bones, in its materials (see Renderer). The mesh names its bones; `bones` lists their
// transforms in the mesh's order. Left empty, they are found by name below `rootBone` (or
// below this object when that is unset) the first time they are needed; a bone that cannot be
// found keeps its vertices where the mesh has them relative to this object.
#include "engine/render/MeshLibrary.h"
#include "engine/render/Renderer.h"

#include <vector>

namespace engine {

class Transform;

class SkinnedMeshRenderer final : public Renderer {
  ZOV_COMPONENT(SkinnedMeshRenderer)
 public:
  void visit(FieldVisitor& v) override;

  const std::string& meshName() const { return mesh_.name; }
  void setMesh(std::string name) { mesh_.name = std::move(name); }
  void setMesh(std::string name, std::shared_ptr<const MeshData> mesh) { mesh_.set(std::move(name), std::move(mesh)); }
  const MeshData* mesh() const;

  Ref<Transform> rootBone;
  std::vector<Ref<Transform>> bones;
  // Added around the bones' positions for the bounds (m): the flesh around the bones.
  float boundsPadding = 0.15f;

  // Fills `bones` by name when it is empty; true when every bone of the mesh is bound.
  bool bindBones();
  // Skin matrices (bone local-to-world times bind pose) for the current pose; an unbound bone
  // gets this object's local-to-world. Resizes `out` to the mesh's bone count.
  void skinMatrices(std::vector<Mat4>& out);
  // Collapses onto its bone every vertex of the bones within `radius` m of `point` (entries of
  // `matrices` from skinMatrices): a first-person view leaves out the avatar's own head around
  // the eye, as it leaves out shapes that contain the eye.
  void collapseBonesNear(std::vector<Mat4>& matrices, const Vec3& point, float radius) const;

  // The bones' positions, padded; the object's position when no bone is bound.
  bool worldBounds(RenderBounds& out) const override;

 private:
  MeshHandle mesh_;
  int boundCount_ = 0;  // bones bound by the last bindBones (state, for the inspector)
};

}  // namespace engine
