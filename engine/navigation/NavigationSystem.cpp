/*
 * Once per frame animate() moves the agents through stepAgents(): bake() supplies the current
 * key's meshes, pick() chooses one by radius, and successive passes over agents_ plan, feed the
 * crowd and move. bake() remembers both successes and failures by key, so a level is baked or
 * refused once until invalidate() forgets it. Replacing the current meshes goes through
 * meshesReplaced() before the old ones are destroyed, because the crowd walks on them.
 */
#include "engine/navigation/NavigationSystem.h"

#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/StaticColliderGeometry.h"
#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {

NavMeshSettings defaultAgentSize() {
  NavMeshSettings s;
  s.agentRadius = 0.5f;
  s.agentHeight = 2.0f;
  return s;
}

constexpr int kMinCrowdCapacity = 32;

}  // namespace

NavigationSystem::NavigationSystem(World& world)
    : world_(world), source_(collectStaticColliderGeometry), extraSizes_{defaultAgentSize()} {}

NavigationSystem::~NavigationSystem() = default;

NavigationSystem& NavigationSystem::of(World& w) {
  if (NavigationSystem* s = w.system<NavigationSystem>()) return *s;
  return w.addSystem<NavigationSystem>(w);
}

void NavigationSystem::followScenes() {
  if (followingScenes_) return;
  SceneManager* sm = SceneManager::get(world_);
  if (!sm) return;
  followingScenes_ = true;
  // A key chosen earlier through setScene() is kept.
  if (key_.empty()) key_ = sm->activeSceneName();
  sm->sceneLoaded().add([this, sm] {
    // Switching the key before baking files the mesh under the new scene. bake(false) stays silent
    // on failure; the stored error is logged when a mesh is first asked for.
    setScene(sm->activeSceneName());
    bake(false);
  });
}

void NavigationSystem::setScene(std::string key) {
  if (key == key_) return;
  key_ = std::move(key);
  meshesReplaced();
}

void NavigationSystem::invalidate() {
  // The crowd must go before erase() destroys its mesh. Erasing the failure entries too lets the
  // next bake() try again.
  meshesReplaced();
  cache_.erase(key_);
  failed_.erase(key_);
  failureLogged_.erase(key_);
}

bool NavigationSystem::rebuild() {
  invalidate();
  return bake(true) != nullptr;
}

void NavigationSystem::setNavMesh(std::unique_ptr<NavMesh> m) {
  meshesReplaced();
  Baked b;
  b.meshes.push_back(std::move(m));
  cache_[key_] = std::move(b);
}

void NavigationSystem::meshesReplaced() {
  crowd_.reset();
  for (Entry& e : agents_) {
    e.crowdId = -1;
    if (e.agent) e.agent->meshChanged();
  }
}

NavMesh* NavigationSystem::navMesh() {
  followScenes();
  Baked* b = bake(true);
  return b ? b->meshes.front().get() : nullptr;
}

NavMesh* NavigationSystem::navMeshFor(float agentRadius) {
  followScenes();
  Baked* b = bake(true);
  return b ? pick(*b, agentRadius) : nullptr;
}

// Takes the smallest baked radius that covers the agent, else the largest. With radii 0.25 and
// 0.5, an agent of 0.3 gets 0.5, and so does one of 0.8. The 1e-4 tolerance keeps rounding from
// pushing an equal radius up a size.
NavMesh* NavigationSystem::pick(Baked& b, float agentRadius) {
  NavMesh* best = nullptr;
  NavMesh* largest = nullptr;
  for (auto& m : b.meshes) {
    const float r = m->settings().agentRadius;
    if (!largest || r > largest->settings().agentRadius) largest = m.get();
    if (r + 1e-4f >= agentRadius && (!best || r < best->settings().agentRadius)) best = m.get();
  }
  return best ? best : largest;
}

NavigationSystem::Baked* NavigationSystem::bake(bool logFailure) {
  if (auto it = cache_.find(key_); it != cache_.end()) return &it->second;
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
  Baked b;
  if (m) {
    // The primary goes in first, since navMesh() and the crowd take meshes.front(); extras are
    // baked only once it has succeeded.
    b.meshes.push_back(std::move(m));
    for (const NavMeshSettings& s : extraSizes_) {
      std::string ignored;  // a size that does not fit the level walks on the primary mesh
      if (std::unique_ptr<NavMesh> extra = NavMesh::bake(g, s, ignored)) b.meshes.push_back(std::move(extra));
    }
  }
  lastBakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (b.meshes.empty()) {
    failed_[key_] = error;
    // The second call finds the failure just stored, logs it if asked and returns null, so the
    // recursion is one level deep.
    return bake(logFailure);
  }
  return &(cache_[key_] = std::move(b));
}

void NavigationSystem::add(NavMeshAgent& a) {
  for (const Entry& e : agents_)
    if (e.agent == &a) return;
  agents_.push_back(Entry{&a, -1, false});
  if (iterating_) needsCompact_ = true;
}

void NavigationSystem::remove(NavMeshAgent& a) {
  auto it = std::find_if(agents_.begin(), agents_.end(), [&](const Entry& e) { return e.agent == &a; });
  if (it == agents_.end()) return;
  if (crowd_ && it->crowdId >= 0) crowd_->remove(it->crowdId);
  if (iterating_) {
    *it = Entry{};
    // Blanking the entry instead of erasing it keeps the indices of the running passes valid;
    // stepAgents() erases it at the end.
    needsCompact_ = true;
  } else {
    agents_.erase(it);
  }
}

void NavigationSystem::animate(float dt) {
  followScenes();
  if (!steppedByOwner_) stepAgents(dt);
}

void NavigationSystem::stepAgents(float dt) {
  if (agents_.empty() || iterating_) return;
  Baked* b = bake(true);
  if (!b) {
    for (Entry& e : agents_)
      if (e.agent) e.agent->step(nullptr, dt);
    return;
  }
  NavMesh& primary = *b->meshes.front();
  // Agents only ever join here, so a crowd too small for them is replaced by a larger one.
  if (!crowd_ || crowd_->capacity() < static_cast<int>(agents_.size())) {
    crowd_.reset();
    for (Entry& e : agents_) e.crowdId = -1;
    // Doubling leaves room for later agents: 40 agents give 64, so the crowd is not replaced for
    // each newcomer.
    int capacity = kMinCrowdCapacity;
    while (capacity < static_cast<int>(agents_.size()) && capacity < NavCrowd::kMaxCapacity) capacity *= 2;
    std::string error;
    crowd_ = NavCrowd::create(primary, capacity, error);
  }

  iterating_ = true;
  // With the count fixed here, an agent added during the passes waits for the next frame.
  const size_t n = agents_.size();
  // All agents plan before any moves, so the crowd weighs wishes from the same frame.
  for (size_t i = 0; i < n; ++i)
    if (NavMeshAgent* a = agents_[i].agent) agents_[i].active = a->plan(pick(*b, a->radius), dt);
  if (crowd_) {
    for (size_t i = 0; i < n; ++i) {
      Entry& e = agents_[i];
      if (!e.agent) continue;
      NavMeshAgent& a = *e.agent;
      if (!e.active) {
        // An agent that cannot move leaves the crowd, so the others stop avoiding it.
        if (e.crowdId >= 0) crowd_->remove(e.crowdId);
        e.crowdId = -1;
        continue;
      }
      NavCrowdAgent c;
      c.position = a.nextPosition();
      c.velocity = a.velocity();
      c.desiredVelocity = a.desiredVelocity();
      c.radius = a.avoidanceRadius > 0 ? a.avoidanceRadius : a.radius;
      c.height = a.height;
      c.maxSpeed = a.speed;
      c.maxAcceleration = a.acceleration;
      if (e.crowdId < 0) e.crowdId = crowd_->add(c);
      if (e.crowdId >= 0) crowd_->set(e.crowdId, c);
    }
    crowd_->update(dt);
  }
  for (size_t i = 0; i < n; ++i) {
    Entry& e = agents_[i];
    if (!e.agent || !e.active) continue;
    NavMesh& mesh = *pick(*b, e.agent->radius);
    // Without neighbours or a crowd slot, the agent walks with the velocity its own plan() worked
    // out.
    if (crowd_ && e.crowdId >= 0 && crowd_->neighbourCount(e.crowdId) > 0) {
      const NavMeshAgent::CrowdStep s{crowd_->velocity(e.crowdId), crowd_->displacement(e.crowdId)};
      e.agent->move(mesh, dt, &s);
    } else {
      e.agent->move(mesh, dt, nullptr);
    }
  }
  iterating_ = false;
  if (needsCompact_) {
    needsCompact_ = false;
    agents_.erase(std::remove_if(agents_.begin(), agents_.end(), [](const Entry& e) { return !e.agent; }),
                  agents_.end());
  }
}

}  // namespace engine
