// The step itself and the write-back (steps 4 and 5 of PhysicsWorld::physicsStep): Bullet steps
// once by h through ZovDynamicsWorld, which integrates fast spins exactly where Bullet would
// clamp them, applies each body's maximum angular velocity and caps how fast contacts push a
// body out of penetration; then every body that moved writes its pose back to its transform,
// parents first.
#include "engine/physics/PhysicsInternal.h"
#include "engine/runtime/World.h"
#include "engine/scene/Transform.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace physics_detail {

namespace {
// Bullet's own transform integration clamps the rotation per step to this angle (rad); faster
// spins are integrated by ZovDynamicsWorld instead.
constexpr btScalar kBulletAngleClamp = btScalar(0.5) * SIMD_HALF_PI;
}  // namespace

void ZovDynamicsWorld::integrateTransforms(btScalar h) {
  auto& spins = w_->spins;
  spins.clear();
  const btScalar anyCap = w_->lowestAngularCap;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* rb = m_nonStaticRigidBodies[i];
    if (!rb->isActive() || rb->isStaticOrKinematicObject()) continue;
    btVector3 w = rb->getAngularVelocity();
    btScalar w2 = w.length2();
    // Slower than every body's cap and than Bullet's clamp: nothing to do (the actor stays unread).
    if (w2 <= anyCap * anyCap && w2 * h * h <= kBulletAngleClamp * kBulletAngleClamp) continue;
    const Actor* a = actorOf(rb);
    if (!a || !a->body) continue;
    const btScalar maxW = a->maxAngularVelocity;
    if (w2 > maxW * maxW) {
      w *= maxW / btSqrt(w2);
      rb->setAngularVelocity(w);
      w2 = maxW * maxW;
    }
    if (w2 * h * h > kBulletAngleClamp * kBulletAngleClamp) {  // where Bullet would clamp
      const btScalar len = btSqrt(w2);
      btQuaternion q = btQuaternion(w / len, len * h) * rb->getWorldTransform().getRotation();
      q.normalize();
      spins.push_back({rb, q});
    }
  }
  integrateBodies(h);
  for (const auto& s : spins) {
    btTransform t = s.rb->getWorldTransform();
    t.setRotation(s.q);
    s.rb->setWorldTransform(t);
    s.rb->updateInertiaTensor();
  }
}

namespace {
struct BodyRangeJob {
  btRigidBody** bodies;
  btScalar h;
  ZovDynamicsWorld* world;
};
// Bodies per hand-out: integrating one takes some tens of nanoseconds.
constexpr int kBodyGrain = 64;
}  // namespace

void ZovDynamicsWorld::predictUnconstraintMotion(btScalar h) {
  PhysicsThreadPool* pool = w_->threadPool.get();
  if (!pool || m_nonStaticRigidBodies.size() == 0) {
    btDiscreteDynamicsWorld::predictUnconstraintMotion(h);
    return;
  }
  // As Bullet's own pass: each body's damping and predicted pose depend on that body alone.
  BodyRangeJob job{&m_nonStaticRigidBodies[0], h, this};
  pool->parallelFor(m_nonStaticRigidBodies.size(), kBodyGrain, [](void* c, int begin, int end, int) {
    const BodyRangeJob& j = *static_cast<const BodyRangeJob*>(c);
    for (int i = begin; i < end; ++i) {
      btRigidBody* body = j.bodies[i];
      if (body->isStaticOrKinematicObject()) continue;
      body->applyDamping(j.h);
      body->predictIntegratedTransform(j.h, body->getInterpolationWorldTransform());
    }
  }, &job);
}

void ZovDynamicsWorld::integrateBodies(btScalar h) {
  PhysicsThreadPool* pool = w_->threadPool.get();
  bool sweeps = getApplySpeculativeContactRestitution();
  for (int i = 0; i < m_nonStaticRigidBodies.size() && !sweeps; ++i)
    sweeps = m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0;
  if (!pool || sweeps || m_nonStaticRigidBodies.size() == 0) {
    btDiscreteDynamicsWorld::integrateTransforms(h);
    return;
  }
  BodyRangeJob job{&m_nonStaticRigidBodies[0], h, this};
  pool->parallelFor(m_nonStaticRigidBodies.size(), kBodyGrain, [](void* c, int begin, int end, int) {
    const BodyRangeJob& j = *static_cast<const BodyRangeJob*>(c);
    j.world->integrateTransformsInternal(j.bodies + begin, end - begin, j.h);
  }, &job);
}

namespace {
// The depenetration cap of the body behind a collision object (m/s); unlimited for static and
// kinematic objects, which the solver never pushes.
btScalar depenetrationCap(const btCollisionObject* o) {
  const btRigidBody* rb = btRigidBody::upcast(o);
  if (!rb || rb->isStaticOrKinematicObject()) return BT_LARGE_FLOAT;
  const Actor* a = actorOf(o);
  return a && a->body ? btScalar(a->body->maxDepenetrationVelocity()) : BT_LARGE_FLOAT;
}
}  // namespace

void ZovDynamicsWorld::solveConstraints(btContactSolverInfo& info) {
  // The solver pushes a penetrating contact apart at erp * depth / h (as velocity for deep
  // contacts, as split-impulse push for shallow ones). Reporting a contact no deeper than
  // cap * h / erp limits that speed to the pair's smaller cap; the real depth is measured anew
  // next step, so the body keeps coming out, only no faster than its cap.
  const btScalar erp = btMax(info.m_erp, info.m_erp2);
  if (w_->anyDepenetrationCap && erp > 0 && info.m_timeStep > 0) {
    btDispatcher* d = getDispatcher();
    for (int i = 0, n = d->getNumManifolds(); i < n; ++i) {
      btPersistentManifold* m = d->getManifoldByIndexInternal(i);
      const btScalar cap = btMin(depenetrationCap(m->getBody0()), depenetrationCap(m->getBody1()));
      if (!(cap < BT_LARGE_FLOAT)) continue;
      const btScalar deepest = -cap * info.m_timeStep / erp;
      for (int k = 0; k < m->getNumContacts(); ++k) {
        btManifoldPoint& p = m->getContactPoint(k);
        if (p.m_distance1 < deepest) p.m_distance1 = deepest;
      }
    }
  }
  if (w_->islandPool && m_islandManager->getSplitIslands())
    solveIslandBatches(info);
  else
    btDiscreteDynamicsWorld::solveConstraints(info);
}

namespace {
// Bullet's order of constraints for its island callback (its world sorts them the same way).
struct ConstraintIslandLess {
  static int island(const btTypedConstraint* c) {
    const int a = c->getRigidBodyA().getIslandTag();
    return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
  }
  bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const { return island(l) < island(r); }
};

struct PoolIslandCallback final : btSimulationIslandManager::IslandCallback {
  IslandSolverPool* pool;
  explicit PoolIslandCallback(IslandSolverPool* p) : pool(p) {}
  void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                     int islandId) override {
    pool->addIsland(bodies, numBodies, manifolds, numManifolds, islandId);
  }
};
}  // namespace

void ZovDynamicsWorld::solveIslandBatches(btContactSolverInfo& info) {
  // As btDiscreteDynamicsWorld::solveConstraints, except that the island callback only
  // collects the batches, and the pool solves them once all are known.
  m_sortedConstraints.resize(m_constraints.size());
  for (int i = 0; i < m_constraints.size(); ++i) m_sortedConstraints[i] = m_constraints[i];
  m_sortedConstraints.quickSort(ConstraintIslandLess());
  btTypedConstraint** sorted = m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr;
  IslandSolverPool& pool = *w_->islandPool;
  pool.begin(info, sorted, m_sortedConstraints.size(), getDispatcher());
  m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
  PoolIslandCallback collect(&pool);
  m_islandManager->buildAndProcessIslands(getDispatcher(), this, &collect);
  pool.solve();
  m_constraintSolver->allSolved(info, m_debugDrawer);
}

}  // namespace physics_detail

namespace {
// As in pose sync: the pass asks for the body states and, nearer, their Bullet poses and
// transforms a few bodies ahead, so the loads overlap.
constexpr size_t kAheadMid = 4, kAheadNear = 2;
}  // namespace

namespace {
// One test per body: a NaN or an infinity anywhere in the pose or the velocities makes the sum
// non-finite (finite values sum to at most ~1e39, beyond which a body is lost anyway).
inline bool finiteState(const btRigidBody& rb) {
  const btTransform& T = rb.getWorldTransform();
  const btVector3 sum = T.getOrigin() + T.getBasis()[0] + T.getBasis()[1] + T.getBasis()[2] + rb.getLinearVelocity() +
                        rb.getAngularVelocity();
  return std::isfinite(sum.x() + sum.y() + sum.z());
}

bool finitePose(const btTransform& T) {
  const btVector3 sum = T.getOrigin() + T.getBasis()[0] + T.getBasis()[1] + T.getBasis()[2];
  return std::isfinite(sum.x() + sum.y() + sum.z());
}
}  // namespace

void PhysicsWorld::Impl::restoreFinite(BodyState& s) {
  // The transform still holds the pose the last good step wrote back (or the one the game set);
  // a transform that is itself non-finite falls back to the origin so the body stops failing.
  btTransform frame = bodyFrame(*s.actor.body);
  if (!finitePose(frame)) {
    frame = btTransform::getIdentity();
    s.transform->setWorldPoseFromPhysics(Vec3{}, Quat{});
  }
  const btTransform T = frame * s.com;
  btRigidBody& rb = *s.rb;
  rb.setWorldTransform(T);
  rb.setInterpolationWorldTransform(T);
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  rb.updateInertiaTensor();
  // Bullet takes a body with an overflowing box out of the simulation; bring it back.
  rb.forceActivationState(ACTIVE_TAG);
  rb.setDeactivationTime(0);
  // Its contact points carry the bad step's depths and impulses, which warm-start the solver
  // next step: drop them so the body starts over (contact pairs are found again).
  if (btBroadphaseProxy* proxy = rb.getBroadphaseHandle())
    dynamics->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dynamics->getDispatcher());
  dynamics->updateSingleAabb(&rb);
  s.preStepVelocity = Vec3{};
  // One line per body: a body that keeps failing must not flood the log.
  if (!s.nonFiniteReported) {
    s.nonFiniteReported = true;
    world.log().error("Rigidbody on " + s.transform->path() +
                      ": non-finite pose or velocity after the physics step, restored at rest to its last finite pose");
  }
}

void PhysicsWorld::Impl::simulate(float h) {
  dynamics->stepSimulation(h, 0, h);
  // Bullet refreshed every box at the step's start: only what the step moved lies outside now.
  querySlack = 0;
  slackKnown = false;
  ++simulatedSteps;
}

float PhysicsWorld::Impl::outsideBox(const btCollisionObject* o) {
  const btBroadphaseProxy* p = o->getBroadphaseHandle();
  // Bullet takes an object whose box overflowed out of the simulation (restoreFinite brings
  // bodies back); its own queries skip it too.
  if (!p || o->getActivationState() == DISABLE_SIMULATION) return 0;
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  btVector3 out = p->m_aabbMin - lo;
  out.setMax(hi - p->m_aabbMax);
  return std::max(0.0f, static_cast<float>(out[out.maxAxis()]));
}

void PhysicsWorld::Impl::readyQueriesAfterMove(BodyState& s) {
  float slack = std::max(querySlack, outsideBox(s.rb.get()));
  for (Collider* c : s.triggers) {
    ColliderState& cs = c->physicsState();
    if (!cs.object || !cs.inWorld) continue;
    // As pose sync places them before the next step.
    cs.object->setWorldTransform(s.rb->getWorldTransform() * s.comInv * cs.inBody);
    slack = std::max(slack, outsideBox(cs.object.get()));
  }
  querySlack = slack;
}

void PhysicsWorld::Impl::measureAllSlack() {
  const btCollisionObjectArray& objects = dynamics->getCollisionObjectArray();
  float slack = 0;
  for (int i = 0; i < objects.size(); ++i) slack = std::max(slack, outsideBox(objects[i]));
  querySlack = slack;
  slackKnown = true;
}

void PhysicsWorld::Impl::writeBack() {
  const size_t n = writeBackOrder.size();
  for (size_t i = 0; i < n; ++i) {
    // As in syncPoses: ask for the states and, nearer, their Bullet poses and transforms ahead.
    if (i + kAheadMid < n) __builtin_prefetch(writeBackOrder[i + kAheadMid]);
    if (i + kAheadNear < n) {
      const BodyState& ahead = *writeBackOrder[i + kAheadNear];
      if (const btRigidBody* rb = ahead.rb.get()) __builtin_prefetch(&rb->getWorldTransform());
      if (ahead.transform) __builtin_prefetch(ahead.transform, 1);
    }
    BodyState& s = *writeBackOrder[i];
    if (!s.rb || !s.inWorld) continue;
    if (s.kinematic) {
      if (!s.movedThisStep) continue;
      s.movedThisStep = false;
    } else if (!s.activeAtStart && !s.rb->isActive()) {
      continue;
    }
    if (!finiteState(*s.rb)) [[unlikely]] {
      restoreFinite(s);
      continue;
    }
    if (s.comIdentity) {
      const btTransform& T = s.rb->getWorldTransform();
      s.transform->setWorldPoseFromPhysics(fromBt(T.getOrigin()), fromBt(T.getRotation()));
    } else {
      const btTransform T = s.rb->getWorldTransform() * s.comInv;
      s.transform->setWorldPoseFromPhysics(fromBt(T.getOrigin()), fromBt(T.getRotation()));
    }
    if (queriesUsed) readyQueriesAfterMove(s);
  }
  if (queriesUsed) {
    slackKnown = true;
    queryReadySteps = simulatedSteps;
  }
}

}  // namespace engine
