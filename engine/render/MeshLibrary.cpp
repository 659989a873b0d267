/*
 * Turns mesh names into shared read-only mesh data. A lookup tries the world's library first, when
 * there is a world and it has one, and then the built-in primitives; an unknown name gives null.
 * MeshHandle remembers the answer so that repeated draws skip the search.
 */
#include "engine/render/MeshLibrary.h"

#include "engine/runtime/World.h"

namespace engine {

std::shared_ptr<const MeshData> builtinMesh(std::string_view name) {
  // Built once, never changed: a read-only table, shared by every world.
  static const auto box = std::make_shared<const MeshData>(makeBoxMesh());
  static const auto sphere = [] {
    MeshData m = makeSphereMesh();
    // The generator makes radius 1; halving gives a unit diameter. The normals are directions and
    // stay as they are.
    for (Vec3& p : m.positions) p = p * 0.5f;
    return std::make_shared<const MeshData>(std::move(m));
  }();
  static const auto capsule = std::make_shared<const MeshData>(makeCapsuleMesh());
  static const auto cylinder = std::make_shared<const MeshData>(makeClosedCylinderMesh());
  static const auto quad = std::make_shared<const MeshData>(makeQuadMesh());
  if (name == "Box") return box;
  if (name == "Sphere") return sphere;
  if (name == "Capsule") return capsule;
  if (name == "Cylinder") return cylinder;
  if (name == "Quad") return quad;
  return nullptr;
}

void MeshLibrary::add(std::string name, MeshData mesh) {
  // Adding a name again replaces the entry, while holders of the earlier pointer keep the old mesh
  // alive.
  meshes_[std::move(name)] = std::make_shared<const MeshData>(std::move(mesh));
}

std::shared_ptr<const MeshData> MeshLibrary::find(std::string_view name) const {
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  return builtinMesh(name);
}

MeshLibrary* MeshLibrary::get(World& world) { return world.system<MeshLibrary>(); }

std::shared_ptr<const MeshData> MeshLibrary::lookup(World* world, std::string_view name) {
  if (world)
    if (MeshLibrary* lib = get(*world)) return lib->find(name);
  return builtinMesh(name);
}

const std::shared_ptr<const MeshData>& MeshHandle::shared(World* world) const {
  // A null result is remembered too, so a failed name is not searched again here until the name
  // changes.
  if (!resolved_ || resolvedName_ != name) {
    mesh_ = name.empty() ? nullptr : MeshLibrary::lookup(world, name);
    resolvedName_ = name;
    resolved_ = true;
  }
  return mesh_;
}

void MeshHandle::set(std::string meshName, std::shared_ptr<const MeshData> mesh) {
  name = std::move(meshName);
  // Recording the name as resolved makes shared() return this mesh without a lookup.
  resolvedName_ = name;
  mesh_ = std::move(mesh);
  resolved_ = true;
}

}  // namespace engine
