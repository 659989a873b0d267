#pragma once
// NavigationSystem: bakes and caches the scene's navigation mesh and moves the agents, once per
// frame at the animate point (after the per-frame callbacks, so destinations set there take
// effect in the same frame).
//
// The mesh is baked from the geometry source (by default the scene's static colliders: colliders
// without a rigid body or with a kinematic one) and cached under the current scene key. Once the
// system follows the scene manager (followScenes(), which the game set-up calls before the first
// scene loads; else at the first frame) every scene's mesh is baked as the scene finishes
// loading, so no frame pays for a bake; otherwise on first need. setScene(key) switches (baking
// a new key once, reusing it afterwards); invalidate() drops the current key's mesh.
#include "engine/navigation/NavMesh.h"
#include "engine/runtime/WorldSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class NavMeshAgent;
class Scene;
class World;

class NavigationSystem final : public WorldSystem {
 public:
  using GeometrySource = std::function<void(Scene&, NavGeometry&)>;

  // Starts with the static-collider geometry source.
  explicit NavigationSystem(World& world);
  // The world's navigation system, added when missing. For
  // set-up code only, not component hooks (adding a system while the world loops over its
  // systems is not safe).
  static NavigationSystem& of(World& w);

  void setGeometrySource(GeometrySource s) { source_ = std::move(s); }
  void setSettings(const NavMeshSettings& s) { settings_ = s; }
  const NavMeshSettings& settings() const { return settings_; }

  // Bakes each scene's mesh when the world's scene manager has loaded it (from now on; no-op
  // without a scene manager, or when already following).
  void followScenes();

  void setScene(std::string key) { key_ = std::move(key); }
  const std::string& sceneKey() const { return key_; }
  void invalidate() {
    cache_.erase(key_);
    failed_.erase(key_);
    failureLogged_.erase(key_);
  }
  // The current scene's mesh, baked now if needed; null when baking failed (logged once per key,
  // when first asked for by an agent or a caller, not at load: scenes without navigation are fine).
  NavMesh* navMesh();
  // Installs a prepared mesh under the current key (tests, tools).
  void setNavMesh(std::unique_ptr<NavMesh> m) { cache_[key_] = std::move(m); }
  // Last bake's duration in milliseconds (0 when none ran).
  double lastBakeMilliseconds() const { return lastBakeMs_; }

  void animate(float deltaTime) override;

  void add(NavMeshAgent& a);
  void remove(NavMeshAgent& a);

 private:
  NavMesh* bake(bool logFailure);

  World& world_;
  GeometrySource source_;
  NavMeshSettings settings_;
  std::string key_;
  std::map<std::string, std::unique_ptr<NavMesh>> cache_;
  std::map<std::string, std::string> failed_;  // key -> bake error
  std::map<std::string, bool> failureLogged_;
  std::vector<NavMeshAgent*> agents_;
  bool iterating_ = false;
  bool needsCompact_ = false;
  bool followingScenes_ = false;
  double lastBakeMs_ = 0;
};

}  // namespace engine
