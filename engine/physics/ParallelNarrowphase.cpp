// The narrow phase of a multithreaded step: ZovDispatcher::dispatchAllCollisionPairs shares the
// overlapping pairs out to the physics threads where that cannot change the result.
//
// A pair whose collision algorithm and contact manifold already exist, between two convex
// shapes, only updates its own manifold from poses nobody writes during the narrow phase: those
// pairs run side by side. Every other pair (a new pair, one without its manifold yet, compound
// and mesh shapes, which make and drop child algorithms and manifolds) runs on the calling
// thread afterwards, in the pair cache's order, so manifolds are created in the same order as
// with one thread and the step stays bit-identical to it.
#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

namespace {

bool updatesOnlyItsManifold(const btBroadphasePair& p, btManifoldArray& scratch) {
  if (!p.m_algorithm) return false;
  const auto* o0 = static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject);
  if (!o0->getCollisionShape()->isConvex() || !o1->getCollisionShape()->isConvex()) return false;
  scratch.resize(0);
  p.m_algorithm->getAllContactManifolds(scratch);
  return scratch.size() == 1;
}

struct PairJob {
  btBroadphasePairArray* pairs;
  btCollisionDispatcher* dispatcher;
  const btDispatcherInfo* info;
  const std::vector<int>* indices;
};

void runPairs(void* context, int begin, int end, int) {
  const PairJob& job = *static_cast<const PairJob*>(context);
  const btNearCallback near = job.dispatcher->getNearCallback();
  for (int k = begin; k < end; ++k) near((*job.pairs)[(*job.indices)[static_cast<size_t>(k)]], *job.dispatcher, *job.info);
}

// Pairs per hand-out: a pair costs about a microsecond, a hand-out an atomic add.
constexpr int kPairGrain = 32;

}  // namespace

void ZovDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                              btDispatcher* dispatcher) {
  PhysicsThreadPool* pool = w_->threadPool.get();
  // Bullet's deterministic pair order and its continuous dispatch stay on Bullet's own path.
  if (!pool || info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE || info.m_deterministicOverlappingPairs) {
    btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
    return;
  }
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  std::vector<int>& parallel = w_->parallelPairs;
  std::vector<int>& serial = w_->serialPairs;
  parallel.clear();
  serial.clear();
  for (int i = 0; i < pairs.size(); ++i) (updatesOnlyItsManifold(pairs[i], manifoldScratch_) ? parallel : serial).push_back(i);
  PairJob job{&pairs, this, &info, &parallel};
  pool->parallelFor(static_cast<int>(parallel.size()), kPairGrain, &runPairs, &job);
  const btNearCallback near = getNearCallback();
  for (int i : serial) near(pairs[i], *this, info);
}

}  // namespace engine::physics_detail
