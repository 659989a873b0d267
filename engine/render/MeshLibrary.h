#pragma once
// MeshLibrary: meshes by content name, for mesh renderers ("the shared mesh"). The built-in
// primitives are always there: "Box" (1 m cube), "Sphere" (1 m across), "Capsule" (1 m across,
// 2 m tall), "Cylinder" (1 m across, 2 m tall), "Quad" (1 x 1 m facing -z). Content adds its
// procedural meshes (props, bodies) under names of its own. Meshes are immutable once added,
// so renderers hold them by shared pointer.
#include "engine/render/Mesh.h"
#include "engine/runtime/WorldSystem.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class World;

class MeshLibrary final : public WorldSystem {
 public:
  // Replaces any mesh of the same name (renderers holding the old one keep it).
  void add(std::string name, MeshData mesh);
  // Null when neither the library nor the built-ins know the name.
  std::shared_ptr<const MeshData> find(std::string_view name) const;

  // The world's library, or null when it has none.
  static MeshLibrary* get(World& world);
  // The library's mesh, else the built-in one, else null (world may lack a library).
  static std::shared_ptr<const MeshData> lookup(World* world, std::string_view name);

 private:
  std::map<std::string, std::shared_ptr<const MeshData>, std::less<>> meshes_;
};

// The built-in primitive of that name, or null.
std::shared_ptr<const MeshData> builtinMesh(std::string_view name);

// A renderer's mesh: the content name (the designer setting) and the mesh it resolved to. The
// name is looked up again only when it changed since the last lookup; a mesh given directly
// (set) is kept while the name stays the same.
class MeshHandle {
 public:
  std::string name;

  // The mesh for the current name; null when no library and no built-in has it.
  const MeshData* get(World* world) const { return shared(world).get(); }
  const std::shared_ptr<const MeshData>& shared(World* world) const;
  void set(std::string meshName, std::shared_ptr<const MeshData> mesh);

 private:
  mutable std::shared_ptr<const MeshData> mesh_;
  mutable std::string resolvedName_;
  mutable bool resolved_ = false;
};

}  // namespace engine
