// PhysicsWorld: the public surface and the step in order. Each pass lives in the file named
// after it (see PhysicsWorld.h for what each step does):
//   1. BodyBuilding.cpp (flush), after Registration.cpp marked what changed
//   2. PoseSync.cpp (syncPoses), which hands queued pushes to ForceApplication.cpp
//   3. JointConstraint.cpp with one file per joint kind (prepareJoints), WheelPass.cpp
//   4. StepAndWriteBack.cpp (simulate), with the pair filter of PairFilter.cpp inside Bullet
//   5. StepAndWriteBack.cpp (writeBack)
//   6. JointConstraint.cpp (checkBreaks)
//   7. ContactPairs.cpp (collectPairs), then EventDelivery.cpp (deliver)
// Queries (PhysicsQueries.cpp) run flush and pose sync themselves.
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsInternal.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine {

using namespace physics_detail;

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o), world(o.world()) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<ZovDispatcher>(config.get(), this);
  broadphase = std::make_unique<btDbvtBroadphase>();
  overlapFilter = std::make_unique<ZovOverlapFilter>(this);
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(overlapFilter.get());
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics = std::make_unique<ZovDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get(), this);
  dynamics->setGravity(toBt(gravity));
  for (uint32_t& row : layerMatrix) row = 0xffffffffu;
  installBulletCallbacks();
  pairs.reserve(256);
  freePairs.reserve(256);
  events.reserve(512);
  touched.reserve(256);
  overlapFound.reserve(64);
}

PhysicsWorld::Impl::~Impl() {
  // Components normally unregistered before this (the scene is cleared first); drop what is left.
  for (Joint* j : joints) {
    destroyConstraint(j->physicsState());
    j->physicsState().world = nullptr;
  }
  for (WheelCollider* w : wheels) w->setRegistered(false);
  for (Rigidbody* b : bodies) {
    BodyState& s = b->physicsState();
    if (s.rb && s.inWorld) dynamics->removeRigidBody(s.rb.get());
    s.inWorld = false;
    s.world = nullptr;
  }
  for (Collider* c : colliders) {
    ColliderState& s = c->physicsState();
    if (s.object && s.inWorld) dynamics->removeCollisionObject(s.object.get());
    s.inWorld = false;
    s.world = nullptr;
  }
}

PhysicsWorld::PhysicsWorld(World& w) : world_(w), impl_(std::make_unique<Impl>(*this)) { w.scene().addListener(this); }

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::get(World& w) { return w.system<PhysicsWorld>(); }

int PhysicsWorld::threadCount() const { return impl_->threadPool ? impl_->threadPool->threads() : 1; }

void PhysicsWorld::setThreadCount(int n) {
  n = std::clamp(n, 1, kMaxThreads);
  if (n == threadCount()) return;
  impl_->islandPool.reset();
  impl_->threadPool.reset();
  if (n == 1) return;
  impl_->threadPool = std::make_unique<PhysicsThreadPool>(n);
  impl_->islandPool = std::make_unique<IslandSolverPool>(*impl_->threadPool);
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(const Vec3& g) {
  if (!g.isFinite()) return;
  impl_->gravity = g;
  impl_->dynamics->setGravity(toBt(g));
  for (Rigidbody* b : impl_->bodies) {
    BodyState& s = b->physicsState();
    if (!s.rb) continue;
    s.rb->setGravity(b->useGravity() ? toBt(g) : btVector3(0, 0, 0));
    s.rb->activate(true);
  }
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  const uint32_t ba = 1u << b, bb = 1u << a;
  if (ignore) {
    impl_->layerMatrix[a] &= ~ba;
    impl_->layerMatrix[b] &= ~bb;
  } else {
    impl_->layerMatrix[a] |= ba;
    impl_->layerMatrix[b] |= bb;
  }
  impl_->cleanAllPairs();
  if (!ignore) impl_->refindAllPairs();  // pairs the broadphase filter turned away
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (impl_->layerMatrix[a] & (1u << b)) == 0;
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  const uint64_t key = Impl::pairKey(a, b);
  auto it = impl_->ignorePairs.find(key);
  if (ignore == (it != impl_->ignorePairs.end())) return;
  if (ignore) {
    impl_->ignorePairs.emplace(key, std::make_pair(&a, &b));
    ++a.physicsState().ignoreCount;
    ++b.physicsState().ignoreCount;
    a.physicsState().ignoredWith.push_back(&b);
    b.physicsState().ignoredWith.push_back(&a);
  } else {
    impl_->ignorePairs.erase(it);
    --a.physicsState().ignoreCount;
    --b.physicsState().ignoreCount;
    std::erase(a.physicsState().ignoredWith, &b);
    std::erase(b.physicsState().ignoredWith, &a);
  }
  // A pair that is already touching keeps its manifold (and its solver contact) until the pair
  // is rebuilt: drop it so the change applies at the next step.
  impl_->refreshFlagsOf(a);
  impl_->refreshFlagsOf(b);
  impl_->cleanPairsOf(a);
  impl_->cleanPairsOf(b);
}

bool PhysicsWorld::getIgnoreCollision(const Collider& a, const Collider& b) const {
  if (a.physicsState().ignoreCount == 0 || b.physicsState().ignoreCount == 0) return false;
  return impl_->ignorePairs.count(Impl::pairKey(a, b)) != 0;
}

int PhysicsWorld::solverIterations() const {
  int n = defaultSolverIterations_;
  for (Rigidbody* b : impl_->bodies) n = std::max(n, b->solverIterations());
  return n;
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }

void PhysicsWorld::syncTransforms() {
  impl_->flush();
  impl_->syncPoses(false, 0);
  impl_->flush();
}

void PhysicsWorld::onComponentDestroyed(Component& c) {
  auto* col = dynamic_cast<Collider*>(&c);
  if (!col) return;
  ColliderState& s = col->physicsState();
  if (s.ignoreCount == 0) return;
  // Only this collider's own entries: tearing down many ignoring colliders stays linear.
  for (const Collider* partner : s.ignoredWith) {
    impl_->ignorePairs.erase(Impl::pairKey(*col, *partner));
    ColliderState& ps = partner->physicsState();
    --ps.ignoreCount;
    std::erase(ps.ignoredWith, col);
  }
  s.ignoredWith.clear();
  s.ignoreCount = 0;
}

void PhysicsWorld::onLayerChanged(GameObject& g) {
  for (const auto& c : g.components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->physicsState().world == impl_.get())
    {
      impl_->refreshFlagsOf(*col);
      impl_->cleanPairsOf(*col);
    }
}

void PhysicsWorld::onContactListenersChanged(GameObject& g) { impl_->contactListenersChanged(g); }

void PhysicsWorld::onParentChanged(Transform& t) {
  impl_->reattachSubtree(t);
  impl_->writeBackDirty = true;
}

const std::vector<Rigidbody*>& PhysicsWorld::bodies() const { return impl_->bodies; }

void PhysicsWorld::onSceneCleared() { impl_->clearing = true; }

// --- the step -------------------------------------------------------------------------------

void PhysicsWorld::physicsStep(float h) {
  Impl& m = *impl_;
  m.clearing = false;
  if (!(h > 0)) return;
  if (h != m.lastH) {
    m.lastH = h;
    for (Rigidbody* b : m.bodies) b->physicsState().dampingDirty = true;
  }
  m.flush();
  m.syncPoses(true, h);
  m.flush();  // children moved relative to their body rebuild it
  m.prepareJoints(h);
  m.updateWheels(h);
  m.simulate(h);
  m.writeBack();
  m.checkBreaks();
  m.collectPairs();
  m.deliver();
}
}  // namespace engine
