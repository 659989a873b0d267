/*
 * Manages a renderer's material slots and tests whether its bounds are visible to a camera. Each
 * slot can have a material of its own and a shared asset, and the asset wins while it is set. Slot
 * 0's own material is a separate member, so slot n above 0 sits at index n - 1 of moreMaterials_,
 * while shared_ is indexed by the slot itself. Slot numbers passed to the getters are clamped to
 * the existing range.
 */
#include "engine/render/Renderer.h"

#include "engine/render/MaterialAsset.h"
#include "engine/render/SceneCamera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace engine {

void Renderer::visitMaterials(FieldVisitor& v) {
  material_.visit(v);
  v.field("moreMaterials", moreMaterials_);
  v.field("sharedMaterials", shared_);
}

void Renderer::visit(FieldVisitor& v) {
  visitMaterials(v);
  v.field("includeChildren", includeChildren_);
}

void Renderer::setMaterialCount(int count) {
  count = std::max(count, 1);
  moreMaterials_.resize(static_cast<size_t>(count - 1));
  if (shared_.size() > static_cast<size_t>(count)) shared_.resize(static_cast<size_t>(count));
}

int Renderer::materialCount() const {
  // The longer list decides: one extra material and four shared entries make max(2, 4) = 4 slots.
  return std::max(1 + static_cast<int>(moreMaterials_.size()), static_cast<int>(shared_.size()));
}

Material& Renderer::ownSlot(int slot) {
  slot = std::clamp(slot, 0, materialCount() - 1);
  if (slot == 0) return material_;
  // A slot named only by sharedMaterials gets its own material when first asked for.
  if (moreMaterials_.size() < static_cast<size_t>(slot)) moreMaterials_.resize(static_cast<size_t>(slot));
  return moreMaterials_[static_cast<size_t>(slot - 1)];
}
const Material& Renderer::ownSlot(int slot) const {
  slot = std::clamp(slot, 0, materialCount() - 1);
  if (slot == 0) return material_;
  // Static, so the returned reference stays valid after the call; a const lookup cannot grow the
  // list as the other overload does.
  static const Material kDefault;  // a slot with neither its own nor a shared material
  return static_cast<size_t>(slot) <= moreMaterials_.size() ? moreMaterials_[static_cast<size_t>(slot - 1)] : kDefault;
}

MaterialAsset* Renderer::sharedAsset(int slot) const {
  slot = std::clamp(slot, 0, materialCount() - 1);
  return static_cast<size_t>(slot) < shared_.size() ? shared_[static_cast<size_t>(slot)].get() : nullptr;
}

bool Renderer::usesSharedMaterial(int slot) const { return sharedAsset(slot) != nullptr; }

Material& Renderer::material(int slot) {
  slot = std::clamp(slot, 0, materialCount() - 1);
  if (MaterialAsset* a = sharedAsset(slot)) {
    // Copies the asset's values into the slot before dropping the link, so the look is unchanged
    // but later edits affect this renderer alone. Editing through sharedMaterial() changes the
    // asset itself instead.
    ownSlot(slot) = a->material;
    shared_[static_cast<size_t>(slot)].reset();
  }
  return ownSlot(slot);
}

Material& Renderer::sharedMaterial(int slot) {
  if (MaterialAsset* a = sharedAsset(slot)) return a->material;
  return ownSlot(slot);
}

const Material& Renderer::drawnMaterial(int slot) const {
  if (const MaterialAsset* a = sharedAsset(slot)) return a->material;
  return ownSlot(slot);
}

void Renderer::setSharedMaterial(int slot, MaterialAsset* asset) {
  if (slot < 0) return;
  if (slot >= materialCount()) setMaterialCount(slot + 1);
  // shared_ may be shorter than the slot count, so it is extended just far enough to hold this
  // slot.
  if (shared_.size() <= static_cast<size_t>(slot)) shared_.resize(static_cast<size_t>(slot) + 1);
  shared_[static_cast<size_t>(slot)] = asset;
}

bool Renderer::worldBounds(RenderBounds& out) const {
  const Vec3 p = transform().position();
  // With no shape known here, the box shrinks to the object's position; MeshRenderer overrides
  // this with its mesh's box.
  out = {p, p};
  return true;
}

bool Renderer::isVisible() const {
  if (!isActiveAndEnabled()) return false;
  RenderBounds b;
  // Without bounds, for example a mesh renderer whose mesh is missing or empty, the renderer
  // counts as not visible.
  if (!worldBounds(b)) return false;
  return visibleToAnyCamera(scene(), b);
}

}  // namespace engine
