#pragma once
// Renderer: how an object looks, as state (no GL), so headless runs load scenes that use it and
// game code may change it at run time. A plain Renderer draws the colliders of its object (and,
// with includeChildren, of child objects without a Renderer of their own) in its first
// material; MeshRenderer and SkinnedMeshRenderer derive from it and draw a mesh instead.
// Without any, the viewer picks a colour for colliders from the body kind.
//
// Materials, by slot (0 .. materialCount()-1):
// - Every slot has the renderer's own material. Slot 0's fields sit at the top of the
//   renderer's reflected fields ("color", "texture", ...), further slots in "moreMaterials".
// - A slot may instead draw a shared MaterialAsset ("sharedMaterials", by slot). Changing the
//   asset changes every renderer that shares it.
// - material(slot) instances: the first call on a slot that draws a shared material copies that
//   material into the renderer's own slot and drops the shared link, so from then on changes
//   affect this renderer alone. sharedMaterial(slot) never copies.
// Shown / hidden is the component's enabled flag.
#include "engine/math/Vec3.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace engine {

class MaterialAsset;

// Axis-aligned box in world space (metres).
struct RenderBounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
};

class Renderer : public Component {
  ZOV_COMPONENT(Renderer)
 public:
  void visit(FieldVisitor& v) override;

  // Slots: the own materials, or as many as sharedMaterials lists when that is longer.
  int materialCount() const;
  // Sets the number of slots (at least 1); new slots start with the default material.
  void setMaterialCount(int count);
  // The renderer's own material of a slot (clamped into range), instanced from its shared
  // material on first use (see above).
  Material& material(int slot = 0);
  // The material a slot draws: the shared asset's when one is assigned, else the own one.
  // Changes through it reach every renderer sharing the asset.
  Material& sharedMaterial(int slot = 0);
  const Material& drawnMaterial(int slot = 0) const;
  // Assigns a shared material to a slot (null: the slot draws its own material again).
  void setSharedMaterial(int slot, MaterialAsset* asset);
  // True while the slot draws a shared asset.
  bool usesSharedMaterial(int slot = 0) const;

  // Shorthands for slot 0's colour (instancing like material()).
  const Color& color() const { return drawnMaterial(0).color; }
  void setColor(const Color& c) { material(0).color = c; }

  // Also applies to colliders on child objects that have no Renderer of their own (plain
  // Renderer only).
  bool includeChildren() const { return includeChildren_; }

  // World bounds of what this renderer draws; false when it draws nothing measurable. The plain
  // Renderer reports its object's position (its colliders are measured by the physics side).
  virtual bool worldBounds(RenderBounds& out) const;
  // Enabled, active, and its bounds meet the view of at least one enabled SceneCamera.
  bool isVisible() const;

 protected:
  // The material fields shared by every renderer kind.
  void visitMaterials(FieldVisitor& v);

 private:
  MaterialAsset* sharedAsset(int slot) const;
  Material& ownSlot(int slot);
  const Material& ownSlot(int slot) const;

  Material material_;                         // slot 0
  std::vector<Material> moreMaterials_;       // slots 1..
  std::vector<Ref<MaterialAsset>> shared_;    // by slot; null entries draw the own material
  bool includeChildren_ = true;
};

}  // namespace engine
