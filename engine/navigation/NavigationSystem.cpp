#include "engine/navigation/NavigationSystem.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/StaticColliderGeometry.h"
#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"

#include <algorithm>
#include <chrono>

namespace engine {

NavigationSystem::NavigationSystem(World& world) : world_(world), source_(collectStaticColliderGeometry) {}

NavigationSystem& NavigationSystem::of(World& w) {
  if (NavigationSystem* s = w.system<NavigationSystem>()) return *s;
  return w.addSystem<NavigationSystem>(w);
}

void NavigationSystem::followScenes() {
  if (followingScenes_) return;
  SceneManager* sm = SceneManager::get(world_);
  if (!sm) return;
  followingScenes_ = true;
  if (key_.empty()) key_ = sm->activeSceneName();
  sm->sceneLoaded().add([this, sm] {
    key_ = sm->activeSceneName();
    bake(false);
  });
}

NavMesh* NavigationSystem::navMesh() {
  followScenes();
  return bake(true);
}

NavMesh* NavigationSystem::bake(bool logFailure) {
  if (auto it = cache_.find(key_); it != cache_.end()) return it->second.get();
  if (auto it = failed_.find(key_); it != failed_.end()) {
    if (logFailure && !failureLogged_[key_]) {
      failureLogged_[key_] = true;
      world_.log().error("Navigation mesh not baked" + (key_.empty() ? std::string() : " for " + key_) + ": " +
                         it->second);
    }
    return nullptr;
  }
  NavGeometry g;
  if (source_) source_(world_.scene(), g);
  std::string error;
  const auto t0 = std::chrono::steady_clock::now();
  std::unique_ptr<NavMesh> m = NavMesh::bake(g, settings_, error);
  lastBakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!m) {
    failed_[key_] = error;
    return bake(logFailure);
  }
  NavMesh* raw = m.get();
  cache_[key_] = std::move(m);
  return raw;
}

void NavigationSystem::add(NavMeshAgent& a) {
  if (std::find(agents_.begin(), agents_.end(), &a) != agents_.end()) return;
  agents_.push_back(&a);
  if (iterating_) needsCompact_ = true;
}

void NavigationSystem::remove(NavMeshAgent& a) {
  auto it = std::find(agents_.begin(), agents_.end(), &a);
  if (it == agents_.end()) return;
  if (iterating_) {
    *it = nullptr;
    needsCompact_ = true;
  } else {
    agents_.erase(it);
  }
}

void NavigationSystem::animate(float dt) {
  followScenes();
  if (agents_.empty()) return;
  NavMesh* mesh = navMesh();
  iterating_ = true;
  const size_t n = agents_.size();
  for (size_t i = 0; i < n; ++i)
    if (NavMeshAgent* a = agents_[i]) a->step(mesh, dt);
  iterating_ = false;
  if (needsCompact_) {
    needsCompact_ = false;
    agents_.erase(std::remove(agents_.begin(), agents_.end(), nullptr), agents_.end());
  }
}

}  // namespace engine
