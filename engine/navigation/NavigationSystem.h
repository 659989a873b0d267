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
//
// Agent sizes: each scene is baked once per size, the primary settings (the character's agent,
// radius 0.25 m) and the extra sizes (by default the host's default agent, radius 0.5 m, 2 m
// tall). An agent walks on the mesh of the smallest baked radius not below its own radius (the
// largest when none is that big); an extra size that fails to bake falls back to the primary.
//
// Crowd: all agents share one NavCrowd on the primary mesh, so agents of every size avoid each
// other; each agent still slides along its own size's mesh.
//
// Geometry added at run time: the mesh is not rebuilt by itself. A crate spawned during play is a
// dynamic body, which never enters the mesh (it is pushed about, and the bodies of the walkers
// bump it); static geometry placed at run time (a tool, a level script) calls rebuild(), which
// bakes at once, inside that frame, and re-places every agent on the new mesh, keeping its
// destination. Scenes do not rebuild while they play.
#include "engine/navigation/NavMesh.h"
#include "engine/runtime/WorldSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class NavCrowd;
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
  // Sizes baked besides the primary settings (for meshes baked from now on).
  void setExtraAgentSizes(std::vector<NavMeshSettings> sizes) { extraSizes_ = std::move(sizes); }
  const std::vector<NavMeshSettings>& extraAgentSizes() const { return extraSizes_; }

  // Bakes each scene's mesh when the world's scene manager has loaded it (from now on; no-op
  // without a scene manager, or when already following).
  void followScenes();

  void setScene(std::string key);
  const std::string& sceneKey() const { return key_; }
  void invalidate();
  // Drops the current key's meshes and bakes them now (see "Geometry added at run time" above);
  // false when the bake failed (logged).
  bool rebuild();
  // The current scene's primary mesh, baked now if needed; null when baking failed (logged once
  // per key, when first asked for by an agent or a caller, not at load: scenes without
  // navigation are fine).
  NavMesh* navMesh();
  // The mesh an agent of this radius walks on (see "Agent sizes"); null as navMesh().
  NavMesh* navMeshFor(float agentRadius);
  // Installs a prepared mesh under the current key, for every agent size (tests, tools).
  void setNavMesh(std::unique_ptr<NavMesh> m);
  // The crowd of the current mesh; null before the first frame with agents.
  const NavCrowd* crowd() const { return crowd_.get(); }
  // Last bake's duration in milliseconds (0 when none ran).
  double lastBakeMilliseconds() const { return lastBakeMs_; }

  void animate(float deltaTime) override;
  // Moves the agents one frame (what animate() does). With steppedByOwner set, animate() leaves
  // them alone and the owner calls this itself (benchmarks timing navigation apart from the
  // frame, tools).
  void stepAgents(float deltaTime);
  void setSteppedByOwner(bool b) { steppedByOwner_ = b; }

  void add(NavMeshAgent& a);
  void remove(NavMeshAgent& a);
  ~NavigationSystem() override;

 private:
  // One scene's meshes, primary first.
  struct Baked {
    std::vector<std::unique_ptr<NavMesh>> meshes;
  };
  struct Entry {
    NavMeshAgent* agent = nullptr;  // null once removed while iterating
    int crowdId = -1;
    bool active = false;  // planned this frame
  };
  Baked* bake(bool logFailure);
  static NavMesh* pick(Baked& b, float agentRadius);
  // The meshes under the agents changed: the crowd goes, agents place themselves again.
  void meshesReplaced();

  World& world_;
  GeometrySource source_;
  NavMeshSettings settings_;
  std::vector<NavMeshSettings> extraSizes_;
  std::string key_;
  std::map<std::string, Baked> cache_;
  std::map<std::string, std::string> failed_;  // key -> bake error
  std::map<std::string, bool> failureLogged_;
  std::unique_ptr<NavCrowd> crowd_;  // after cache_: it must go before the mesh it walks on
  std::vector<Entry> agents_;
  bool iterating_ = false;
  bool needsCompact_ = false;
  bool followingScenes_ = false;
  bool steppedByOwner_ = false;
  double lastBakeMs_ = 0;
};

}  // namespace engine
