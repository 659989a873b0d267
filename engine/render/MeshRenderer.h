#pragma once
// MeshRenderer: draws a shared mesh (by content name, see MeshLibrary) at its object's pose
// and scale, in its first material (see Renderer; the meshes are one part each, so further
// slots are kept for game code), independent of any collider. An object whose
// subtree carries mesh renderers shows them in place of its collider shapes (see
// SceneRenderer).
#include "engine/render/MeshLibrary.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer final : public Renderer {
  ZOV_COMPONENT(MeshRenderer)
 public:
  void visit(FieldVisitor& v) override;

  const std::string& meshName() const { return mesh_.name; }
  void setMesh(std::string name) { mesh_.name = std::move(name); }
  // A mesh made by code, under a name of its own.
  void setMesh(std::string name, std::shared_ptr<const MeshData> mesh) { mesh_.set(std::move(name), std::move(mesh)); }
  // Null when the name is unknown (nothing is drawn).
  const MeshData* mesh() const { return sharedMesh().get(); }
  const std::shared_ptr<const MeshData>& sharedMesh() const;

  // The mesh's box carried through the object's pose and scale.
  bool worldBounds(RenderBounds& out) const override;

 private:
  MeshHandle mesh_;
};

// The world box around a mesh-space box placed by a local-to-world matrix.
RenderBounds transformBounds(const Mat4& localToWorld, const Vec3& lo, const Vec3& hi);

}  // namespace engine
