#pragma once
// Private to engine/physics: our subclasses of Bullet's dispatcher (the pair filter,
// PairFilter.cpp) and of its dynamics world (the integrator and depenetration cap,
// StepAndWriteBack.cpp).
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

// Object-level pair filter, asked for every overlapping pair on every step, so filter changes
// apply at once (stale manifolds are dropped where the change is made).
class ZovDispatcher final : public btCollisionDispatcher {
 public:
  ZovDispatcher(btCollisionConfiguration* c, PhysicsWorld::Impl* w) : btCollisionDispatcher(c), w_(w) {}
  bool needsCollision(const btCollisionObject* o0, const btCollisionObject* o1) override;
  // Bullet's own narrow phase with one thread; with more, pairs that only update their own
  // manifold run on the physics threads (ParallelNarrowphase.cpp).
  void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

 private:
  PhysicsWorld::Impl* w_;
  btManifoldArray manifoldScratch_;
};

// Broadphase-level pair filter on the pair cache: pairs that can never collide or trigger
// (static with static, a body's own colliders and triggers, a trigger without a body, layers
// the matrix keeps apart) never enter the cache, so neither the broadphase's bookkeeping nor the
// dispatcher spends anything on them. It reads only facts that change with a rebuild, a layer or
// a layer-matrix change (ObjectFlags); what may change every step (sleep, ignore pairs) stays
// with ZovDispatcher::needsCollision, so this filter accepts a superset of what that one does.
// Where a change widens what passes, PhysicsWorld::Impl::refindPairs adds the pairs back.
class ZovOverlapFilter final : public btOverlapFilterCallback {
 public:
  explicit ZovOverlapFilter(const PhysicsWorld::Impl* w) : w_(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

 private:
  const PhysicsWorld::Impl* w_;
};

// Integrates angular motion exactly where Bullet would clamp it, and applies each body's
// maximum angular velocity (the only cap). Before the solver runs, it also limits how fast
// contacts may push a body out of penetration (its maximum depenetration velocity). With more
// than one thread set, the islands' batches are solved side by side (IslandSolverPool.h).
class ZovDynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  ZovDynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                   PhysicsWorld::Impl* w)
      : btDiscreteDynamicsWorld(d, b, s, c), w_(w) {}

 protected:
  void predictUnconstraintMotion(btScalar h) override;
  void integrateTransforms(btScalar h) override;
  void solveConstraints(btContactSolverInfo& info) override;

 private:
  // Bullet's transform integration of every body, shared out to the physics threads when no
  // body sweeps continuously (a sweep reads other bodies' poses while they are being moved).
  void integrateBodies(btScalar h);
  // Bullet's solveConstraints with the island batches handed to the world's island pool.
  void solveIslandBatches(btContactSolverInfo& info);

  PhysicsWorld::Impl* w_;
};

// Sets Bullet's process-wide compound-filter and material-combine hooks (PairFilter.cpp).
void installBulletCallbacks();

}  // namespace engine::physics_detail
