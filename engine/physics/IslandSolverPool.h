#pragma once
// Private to engine/physics: solves the constraint batches of one step on several threads.
//
// Debian's Bullet is built without its own threading (its task scheduler and mutexes are
// empty), so the world groups the awake islands into the very batches Bullet's sequential
// solver would solve one after the other (same islands, same order, same batch boundaries),
// and this pool solves those batches side by side, one solver per thread. A batch shares no
// dynamic body with another, and each batch is solved by one solver from start to end, so the
// result does not depend on which thread takes which batch: runs are bit-identical for any
// thread count, and equal to the sequential solver's.
//
// Kinematic bodies are the exception Bullet's solver cannot share: it marks each body it
// converts (its companion id), so two batches touching the same kinematic body would race on
// it. Such batches are solved one by one on the calling thread after the parallel part.
#include "engine/physics/PhysicsThreadPool.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace engine::physics_detail {

class IslandSolverPool {
 public:
  // One solver per thread of the pool.
  explicit IslandSolverPool(PhysicsThreadPool& threads);
  ~IslandSolverPool();
  IslandSolverPool(const IslandSolverPool&) = delete;
  IslandSolverPool& operator=(const IslandSolverPool&) = delete;

  int threads() const { return static_cast<int>(solvers_.size()); }

  // Collects the step's batches: one island per call of addIsland (in Bullet's island order),
  // cut into batches where Bullet's sequential callback would solve them.
  void begin(const btContactSolverInfo& info, btTypedConstraint** sortedConstraints, int constraintCount,
             btDispatcher* dispatcher);
  void addIsland(btCollisionObject** bodies, int bodyCount, btPersistentManifold** manifolds, int manifoldCount,
                 int islandId);
  // Closes the last batch and solves them all; returns when every batch is solved.
  void solve();

 private:
  struct Batch {
    int bodyBegin, bodyEnd, manifoldBegin, manifoldEnd, constraintBegin, constraintEnd;
    bool serial;  // shares a kinematic body with another batch
  };
  void closeBatch();
  void solveBatch(int solver, const Batch& b);
  void markSharedKinematics();
  static void solveRange(void* self, int begin, int end, int thread);

  PhysicsThreadPool& threads_;
  std::vector<std::unique_ptr<btSequentialImpulseConstraintSolver>> solvers_;  // by thread; [0]: the caller

  // The step's batches, as ranges into the flat lists below (kept between steps: no allocation
  // once they have grown to the scene's size).
  const btContactSolverInfo* info_ = nullptr;
  btDispatcher* dispatcher_ = nullptr;
  btTypedConstraint** sorted_ = nullptr;
  int constraintCount_ = 0;
  int searchFrom_ = 0;  // constraints before this belong to earlier islands
  std::vector<btCollisionObject*> bodies_;
  std::vector<btPersistentManifold*> manifolds_;
  std::vector<btTypedConstraint*> constraints_;
  std::vector<Batch> batches_;
  Batch open_{};
  std::vector<std::pair<const btCollisionObject*, int>> kinematicUse_;  // (body, batch), scratch

};

}  // namespace engine::physics_detail
