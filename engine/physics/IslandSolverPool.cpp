// The island-parallel constraint solve (see IslandSolverPool.h for why it matches Bullet's
// sequential solve bit for bit).
#include "engine/physics/IslandSolverPool.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {
// The island a constraint is solved with, as Bullet's world sorts and finds them: body A's
// island, or body B's when A is static or kinematic.
int constraintIsland(const btTypedConstraint* c) {
  const int a = c->getRigidBodyA().getIslandTag();
  return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
}
}  // namespace

IslandSolverPool::IslandSolverPool(PhysicsThreadPool& threads) : threads_(threads) {
  for (int i = 0; i < threads.threads(); ++i) solvers_.push_back(std::make_unique<btSequentialImpulseConstraintSolver>());
}

IslandSolverPool::~IslandSolverPool() = default;

void IslandSolverPool::begin(const btContactSolverInfo& info, btTypedConstraint** sortedConstraints,
                             int constraintCount, btDispatcher* dispatcher) {
  info_ = &info;
  dispatcher_ = dispatcher;
  sorted_ = sortedConstraints;
  constraintCount_ = constraintCount;
  searchFrom_ = 0;
  bodies_.clear();
  manifolds_.clear();
  constraints_.clear();
  batches_.clear();
  open_ = Batch{};
}

void IslandSolverPool::addIsland(btCollisionObject** bodies, int bodyCount, btPersistentManifold** manifolds,
                                 int manifoldCount, int islandId) {
  // The island's joints: the run of sorted constraints with its id (Bullet's world sorts them
  // by island just before, and hands the islands over in ascending id order).
  int first = searchFrom_;
  while (first < constraintCount_ && constraintIsland(sorted_[first]) < islandId) ++first;
  int count = 0;
  while (first + count < constraintCount_ && constraintIsland(sorted_[first + count]) == islandId) ++count;
  searchFrom_ = first;
  bodies_.insert(bodies_.end(), bodies, bodies + bodyCount);
  manifolds_.insert(manifolds_.end(), manifolds, manifolds + manifoldCount);
  if (count > 0) constraints_.insert(constraints_.end(), sorted_ + first, sorted_ + first + count);
  // Bullet's sequential callback solves each island alone with a batch size of 1, else gathers
  // islands until the batch holds more constraints and manifolds than the batch size.
  const int batched = static_cast<int>(constraints_.size()) - open_.constraintBegin +
                      static_cast<int>(manifolds_.size()) - open_.manifoldBegin;
  if (info_->m_minimumSolverBatchSize <= 1 || batched > info_->m_minimumSolverBatchSize) closeBatch();
}

void IslandSolverPool::closeBatch() {
  open_.bodyEnd = static_cast<int>(bodies_.size());
  open_.manifoldEnd = static_cast<int>(manifolds_.size());
  open_.constraintEnd = static_cast<int>(constraints_.size());
  if (open_.bodyEnd > open_.bodyBegin || open_.manifoldEnd > open_.manifoldBegin ||
      open_.constraintEnd > open_.constraintBegin)
    batches_.push_back(open_);
  open_ = Batch{open_.bodyEnd, 0, open_.manifoldEnd, 0, open_.constraintEnd, 0, false};
}

void IslandSolverPool::solveBatch(int solver, const Batch& b) {
  btCollisionObject** bodies = b.bodyEnd > b.bodyBegin ? &bodies_[static_cast<size_t>(b.bodyBegin)] : nullptr;
  btPersistentManifold** manifolds =
      b.manifoldEnd > b.manifoldBegin ? &manifolds_[static_cast<size_t>(b.manifoldBegin)] : nullptr;
  btTypedConstraint** constraints =
      b.constraintEnd > b.constraintBegin ? &constraints_[static_cast<size_t>(b.constraintBegin)] : nullptr;
  solvers_[static_cast<size_t>(solver)]->solveGroup(bodies, b.bodyEnd - b.bodyBegin, manifolds,
                                                    b.manifoldEnd - b.manifoldBegin, constraints,
                                                    b.constraintEnd - b.constraintBegin, *info_, nullptr, dispatcher_);
}

void IslandSolverPool::markSharedKinematics() {
  kinematicUse_.clear();
  for (size_t k = 0; k < batches_.size(); ++k) {
    const Batch& b = batches_[k];
    const auto note = [&](const btCollisionObject* o) {
      if (o->isKinematicObject()) kinematicUse_.push_back({o, static_cast<int>(k)});
    };
    for (int i = b.manifoldBegin; i < b.manifoldEnd; ++i) {
      note(manifolds_[static_cast<size_t>(i)]->getBody0());
      note(manifolds_[static_cast<size_t>(i)]->getBody1());
    }
    for (int i = b.constraintBegin; i < b.constraintEnd; ++i) {
      note(&constraints_[static_cast<size_t>(i)]->getRigidBodyA());
      note(&constraints_[static_cast<size_t>(i)]->getRigidBodyB());
    }
  }
  std::sort(kinematicUse_.begin(), kinematicUse_.end());
  for (size_t i = 1; i < kinematicUse_.size(); ++i)
    if (kinematicUse_[i].first == kinematicUse_[i - 1].first && kinematicUse_[i].second != kinematicUse_[i - 1].second) {
      batches_[static_cast<size_t>(kinematicUse_[i].second)].serial = true;
      batches_[static_cast<size_t>(kinematicUse_[i - 1].second)].serial = true;
    }
}

void IslandSolverPool::solveRange(void* self, int begin, int end, int thread) {
  auto& pool = *static_cast<IslandSolverPool*>(self);
  for (int i = begin; i < end; ++i)
    if (!pool.batches_[static_cast<size_t>(i)].serial) pool.solveBatch(thread, pool.batches_[static_cast<size_t>(i)]);
}

void IslandSolverPool::solve() {
  closeBatch();
  markSharedKinematics();
  threads_.parallelFor(static_cast<int>(batches_.size()), 1, &solveRange, this);
  for (const Batch& b : batches_)
    if (b.serial) solveBatch(0, b);
}

}  // namespace engine::physics_detail
