#pragma once
// PhysicsWorld: the rigid-body simulation of a World, on Bullet. Add it with
// world.addSystem<PhysicsWorld>(world); components find it with PhysicsWorld::get(world).
//
// Each physics step (physicsStep(h), called by the World after the per-step callbacks):
//   1. components added, removed or changed since the last step are (re)built;
//   2. transforms moved by user code teleport their bodies (velocities kept); kinematic bodies
//      follow their transform (or their movePosition/moveRotation target);
//   3. forces accumulated since the last step are applied and cleared; joints are (re)built
//      and their drive rows set; wheels cast their rays and push their bodies;
//   4. Bullet steps exactly once by h;
//   5. simulated poses are written back to the transforms, parents first;
//   6. joints past their break force or torque break (onJointBroke, then the joint is destroyed);
//   7. contacts and triggers are delivered: begin/stay/end and enter/stay/exit, to the enabled
//      components of both colliders' objects and of the objects carrying their bodies.
//
// Event rules:
// - A pair is touching when some contact point is closer than kContactOffset (contacts) or
//   overlaps (triggers). Pairs whose bodies are both asleep keep touching but get no stay calls.
// - Only pairs that someone listens to are tracked: a listener is a component that overrides a
//   contact or trigger hook (Component::listensToContacts), on either collider's object or on
//   the object of its body. A listener added while a pair touches sees a begin at the next step;
//   a pair nobody hears any more is dropped without an end.
// - Trigger events need a body on at least one side (kinematic counts); contacts need a dynamic
//   body on one side. A body's own colliders never meet each other nor its own triggers.
// - Every component has had its onFirstUpdate before it receives its first event, joint breaks
//   included (the physics world runs pending first updates right before each call).
// - A collider that is disabled, deactivated or destroyed while touching produces its end/exit
//   calls at once, from inside that change, to both sides' still enabled components.
// - Handlers may destroy objects, disable components or add new ones: removed colliders get no
//   further calls of the step; added ones take part from the next step.
//
// Queries see every registered collider at its current transform; they hit triggers unless asked
// not to (setQueriesHitTriggers changes the default) and never report a collider that contains
// the start point (a ray from a gun's barrel does not hit the gun). Layer masks: bit n = layer n.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/runtime/WorldSystem.h"
#include "engine/scene/SceneListener.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace engine {

class World;
class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

inline constexpr uint32_t kAllLayers = 0xffffffffu;
inline constexpr int kIgnoreRaycastLayer = 2;
// Rays skip the "ignore raycast" layer unless a mask names it.
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

struct RaycastHit {
  Vec3 point;                      // world (m)
  Vec3 normal;                     // world, unit, facing the ray
  float distance = 0;              // from the origin along the ray (m)
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body, null when static
  Transform* transform() const;    // the body's transform, else the collider's
};

class PhysicsWorld final : public WorldSystem, public SceneListener {
 public:
  static constexpr float kContactOffset = 0.01f;  // m
  static constexpr int kLayerCount = 32;

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world's physics system, or null when it has none.
  static PhysicsWorld* get(World& world);
  World& world() const { return world_; }

  Vec3 gravity() const;  // m/s^2, default (0, -9.81, 0)
  void setGravity(const Vec3& g);

  // Layer collision matrix (symmetric); all pairs collide by default. Also filters triggers.
  void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool getIgnoreLayerCollision(int layerA, int layerB) const;
  // Per collider pair, also inside compound bodies; undone with ignore = false.
  void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool getIgnoreCollision(const Collider& a, const Collider& b) const;

  // Global default for QueryTriggerInteraction::UseGlobal (true: queries hit triggers).
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void setQueriesHitTriggers(bool v) { queriesHitTriggers_ = v; }

  // --- queries (direction need not be unit; maxDistance in m) ---
  bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
               float maxDistance = std::numeric_limits<float>::infinity(),
               uint32_t layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  bool raycast(const Vec3& origin, const Vec3& direction,
               float maxDistance = std::numeric_limits<float>::infinity(),
               uint32_t layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Every hit along the ray, nearest first; returns the count. out is cleared first.
  int raycastAll(const Vec3& origin, const Vec3& direction, std::vector<RaycastHit>& out,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 uint32_t layerMask = kDefaultRaycastLayers,
                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // A sphere swept along the ray; the first collider it touches. Colliders the sphere overlaps
  // at its start are skipped.
  bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                  float maxDistance = std::numeric_limits<float>::infinity(),
                  uint32_t layerMask = kDefaultRaycastLayers,
                  QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Colliders overlapping the sphere, each once, in registration order; returns the count.
  int overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                    uint32_t layerMask = kAllLayers,
                    QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  bool checkSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // Builds pending components and applies transform teleports now (queries do it themselves).
  void syncTransforms();

  // The world's solver iteration count: the highest any body asks for (Bullet has no
  // per-body setting), at least defaultSolverIterations.
  int solverIterations() const;
  int defaultSolverIterations() const { return defaultSolverIterations_; }
  void setDefaultSolverIterations(int n) { defaultSolverIterations_ = n < 1 ? 1 : n; }

  // Threads the constraint solver uses in each step (1 by default: Bullet's own sequential
  // solve). More threads solve independent islands side by side; the result is bit-identical
  // to the one-thread step for any count. Clamped to [1, kMaxThreads].
  static constexpr int kMaxThreads = 64;
  int threadCount() const;
  void setThreadCount(int n);

  // Number of bodies and colliders registered (for tests and benches).
  size_t bodyCount() const;
  // The registered bodies, in registration order (valid until the next registration change).
  const std::vector<Rigidbody*>& bodies() const;
  size_t colliderCount() const;

  // --- WorldSystem / SceneListener ---
  void physicsStep(float h) override;
  void onComponentDisabled(Component&) override {}
  void onComponentDestroyed(Component& c) override;
  void onLayerChanged(GameObject& g) override;
  void onContactListenersChanged(GameObject& g) override;
  void onParentChanged(Transform& t) override;
  void onSceneCleared() override;

  struct Impl;  // private; defined in PhysicsInternal.h
  Impl& impl() { return *impl_; }

 private:
  World& world_;
  std::unique_ptr<Impl> impl_;
  bool queriesHitTriggers_ = true;
  int defaultSolverIterations_ = 6;
};

}  // namespace engine
