// Queries: ray casts, sphere casts and sphere overlaps. Not part of the step: a query first
// builds pending changes and syncs moved transforms (flush and pose sync) when the game changed
// something since the last query, then asks Bullet's broadphase with its boxes widened by the
// query slack (PhysicsInternal.h) and tests the candidates exactly at their current poses.
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

Transform* RaycastHit::transform() const {
  if (rigidbody) return &rigidbody->transform();
  return collider ? &collider->transform() : nullptr;
}

namespace {

struct Filter {
  uint32_t mask;
  bool hitTriggers;
  bool accepts(const Collider& c) const {
    if (c.isTrigger() && !hitTriggers) return false;
    return (mask >> (c.gameObject().layer() & 31)) & 1u;
  }
  // From the facts refreshFlags keeps on the object (ObjectFlags), so that turning a candidate
  // away reads nothing beyond the object Bullet hands over.
  bool acceptsProxy(const btBroadphaseProxy* proxy) const {
    const int f = static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
    if (f < 0 || !(f & kOurs)) return false;
    if ((f & kTrigger) && !hitTriggers) return false;
    if (f & kSingle) return (mask >> (f & kLayerMask)) & 1u;
    return true;  // compound: children are tested one by one
  }
};

// Whether a point lies within `slack` of the object's current bounding box: a cheap test that
// spares the exact one (building the collider's world shape) for the many hits whose origin is
// far outside. The box is computed from the current pose, so it holds between steps too.
bool nearBox(const btCollisionObject* o, const Vec3& p, float slack) {
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  const btVector3 q = toBt(p), s(slack, slack, slack);
  lo -= s;
  hi += s;
  return q.x() >= lo.x() && q.y() >= lo.y() && q.z() >= lo.z() && q.x() <= hi.x() && q.y() <= hi.y() && q.z() <= hi.z();
}

bool containsPoint(const btCollisionObject* o, const Collider& c, const Vec3& p) {
  return nearBox(o, p, 0) && shapeSignedDistance(c.worldShape(), p, nullptr) < 0;
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
  Filter filter;
  Vec3 origin, dir;
  float length;
  bool all = false;
  std::vector<RaycastHit>* out = nullptr;
  RaycastHit best;
  bool found = false;

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.acceptsProxy(proxy); }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const Actor* a = actorOf(r.m_collisionObject);
    if (!a) return m_closestHitFraction;
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = a->colliderFor(child);
    // A single collider's layer and trigger flag passed acceptsProxy already.
    if (!c || (!(r.m_collisionObject->getUserIndex() & kSingle) && !filter.accepts(*c)) ||
        containsPoint(r.m_collisionObject, *c, origin))
      return m_closestHitFraction;
    RaycastHit h;
    h.distance = r.m_hitFraction * length;
    h.point = origin + dir * h.distance;
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.normal = fromBt(n.fuzzyZero() ? btVector3(0, 0, 0) : n.normalized());
    h.collider = c;
    h.rigidbody = c->attachedRigidbody();
    found = true;
    if (all) {
      out->push_back(h);
      return m_closestHitFraction;
    }
    if (r.m_hitFraction <= m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      best = h;
    }
    return m_closestHitFraction;
  }
};

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
  Filter filter;
  Vec3 origin, dir;
  float length, radius;
  RaycastHit best;
  bool found = false;

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.acceptsProxy(proxy); }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const Actor* a = actorOf(r.m_hitCollisionObject);
    if (!a) return m_closestHitFraction;
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = a->colliderFor(child);
    if (!c || (!(r.m_hitCollisionObject->getUserIndex() & kSingle) && !filter.accepts(*c))) return m_closestHitFraction;
    // Colliders the sphere already overlaps at its start are not hits.
    if (nearBox(r.m_hitCollisionObject, origin, radius) && shapeSignedDistance(c->worldShape(), origin, nullptr) < radius)
      return m_closestHitFraction;
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    best.distance = r.m_hitFraction * length;
    best.point = fromBt(r.m_hitPointLocal);
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    best.normal = fromBt(n.fuzzyZero() ? btVector3(0, 0, 0) : n.normalized());
    best.collider = c;
    best.rigidbody = c->attachedRigidbody();
    found = true;
    return m_closestHitFraction;
  }
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
  Filter filter;
  const btCollisionObject* query = nullptr;
  std::vector<std::pair<int, Collider*>>* found = nullptr;  // (registration order, collider)
  const Collider* last = nullptr;

  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.acceptsProxy(proxy); }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    const bool firstIsQuery = w0->getCollisionObject() == query;
    const btCollisionObjectWrapper* other = firstIsQuery ? w1 : w0;
    const int index = firstIsQuery ? index1 : index0;
    const btCollisionShape* shape = other->getCollisionShape();
    auto* c = static_cast<Collider*>(shape->getUserPointer());
    if (c && c == last) return 0;  // the points of one collider arrive together
    const btCollisionObject* o = other->getCollisionObject();
    int order = shape->getUserIndex();
    if (!c) {
      const Actor* a = actorOf(o);
      c = a ? a->colliderFor(index) : nullptr;
      if (!c) return 0;
      order = static_cast<int>(c->physicsState().order);
    }
    // A single collider's layer and trigger flag passed acceptsProxy already.
    if (!(o->getUserIndex() & kSingle) && !filter.accepts(*c)) return 0;
    last = c;
    found->emplace_back(order, c);
    return 0;
  }
};

}  // namespace

namespace {
// Rays must end somewhere: past the far corner of everything in the world.
float reach(btBroadphaseInterface& bp, const Vec3& origin, float maxDistance) {
  if (std::isfinite(maxDistance)) return maxDistance;
  btVector3 lo, hi;
  bp.getBroadphaseAabb(lo, hi);
  const btVector3 o = toBt(origin);
  btScalar far = 0;
  for (int i = 0; i < 8; ++i) {
    const btVector3 c((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
    far = std::max(far, (c - o).length());
  }
  return std::min(static_cast<float>(far) + 1.0f, 1e7f);
}
}  // namespace

// Only what can have changed since the last query is synced: nothing at all while no step ran,
// no transform was moved by the game and nothing needs building (after a step the write-back
// already moved the triggers and measured the slack), so the cost of a query does not grow with
// the bodies nobody touched.
static void prepareQueries(PhysicsWorld& w) {
  PhysicsWorld::Impl& m = w.impl();
  m.queriesUsed = true;
  const uint64_t moves = m.world.scene().userMoveCount();
  const bool stepNotReady = m.simulatedSteps != m.querySyncedSteps && m.queryReadySteps != m.simulatedSteps;
  if (m.structureDirty || moves != m.querySyncedMoves || stepNotReady) {
    w.syncTransforms();
    m.querySyncedMoves = m.world.scene().userMoveCount();
    m.querySyncedSteps = m.simulatedSteps;
  }
  if (!m.slackKnown) m.measureAllSlack();
}

namespace {
btVector3 slackBox(const PhysicsWorld::Impl& m) { return btVector3(m.querySlack, m.querySlack, m.querySlack); }

// Bullet's own ray test (btCollisionWorld::rayTest) with the broadphase boxes widened by the
// query slack: candidates come from the boxes, the exact test uses current poses.
struct WidenedRay final : btBroadphaseRayCallback {
  btTransform from, to;
  btCollisionWorld::RayResultCallback& result;
  WidenedRay(const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& r)
      : from(btQuaternion::getIdentity(), a), to(btQuaternion::getIdentity(), b), result(r) {
    const btVector3 d = (b - a).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = d[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = d.dot(b - a);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == btScalar(0)) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (result.needsCollision(o->getBroadphaseHandle()))
      btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), result);
    return true;
  }
};

void rayTest(PhysicsWorld::Impl& m, const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& r) {
  WidenedRay ray(a, b, r);
  const btVector3 slack = slackBox(m);
  m.broadphase->rayTest(a, b, ray, -slack, slack);
}

// Bullet's convex sweep (btCollisionWorld::convexSweepTest) for a shape that does not turn, widened
// the same way.
struct WidenedSweep final : btBroadphaseRayCallback {
  const btConvexShape* shape;
  btTransform from, to;
  btCollisionWorld::ConvexResultCallback& result;
  WidenedSweep(const btConvexShape* s, const btTransform& a, const btTransform& b, btCollisionWorld::ConvexResultCallback& r)
      : shape(s), from(a), to(b), result(r) {
    const btVector3 span = b.getOrigin() - a.getOrigin();
    const btVector3 d = span.fuzzyZero() ? btVector3(0, 0, 0) : span.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = d[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = d.dot(span);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == btScalar(0)) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (result.needsCollision(o->getBroadphaseHandle()))
      btCollisionWorld::objectQuerySingle(shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(), result, 0);
    return true;
  }
};

void sweepTest(PhysicsWorld::Impl& m, const btConvexShape* shape, const btTransform& a, const btTransform& b,
               btCollisionWorld::ConvexResultCallback& r) {
  WidenedSweep sweep(shape, a, b, r);
  btVector3 lo, hi;
  shape->getAabb(btTransform(a.getBasis()), lo, hi);
  const btVector3 slack = slackBox(m);
  m.broadphase->rayTest(a.getOrigin(), b.getOrigin(), sweep, lo - slack, hi + slack);
}

// Bullet's contact test (btCollisionWorld::contactTest), widened the same way: each candidate
// goes through the dispatcher's closest-point algorithm for the pair.
struct BridgedResult final : btManifoldResult {
  btCollisionWorld::ContactResultCallback& result;
  BridgedResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, btCollisionWorld::ContactResultCallback& r)
      : btManifoldResult(a, b), result(r) {}
  void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
    const bool swapped = m_manifoldPtr && m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
    const btCollisionObjectWrapper* w0 = swapped ? m_body1Wrap : m_body0Wrap;
    const btCollisionObjectWrapper* w1 = swapped ? m_body0Wrap : m_body1Wrap;
    const btVector3 pointOnA = pointOnB + normalOnB * depth;
    btManifoldPoint p(w0->getWorldTransform().invXform(pointOnA), w1->getWorldTransform().invXform(pointOnB), normalOnB, depth);
    p.m_positionWorldOnA = pointOnA;
    p.m_positionWorldOnB = pointOnB;
    p.m_partId0 = swapped ? m_partId1 : m_partId0;
    p.m_partId1 = swapped ? m_partId0 : m_partId1;
    p.m_index0 = swapped ? m_index1 : m_index0;
    p.m_index1 = swapped ? m_index0 : m_index1;
    result.addSingleResult(p, w0, p.m_partId0, p.m_index0, w1, p.m_partId1, p.m_index1);
  }
};

// Candidates come from the broadphase tree, whose leaves are fattened (by Bullet's margin and
// its motion prediction) and here widened by the slack besides: the box of the candidate at its
// current pose must still meet the query's box before the closest-point algorithm runs (a shape
// outside that box has no point at distance <= 0, the only points the callbacks keep).
struct WidenedContact final : btBroadphaseAabbCallback {
  btCollisionObject* query;
  btCollisionWorld* world;
  btCollisionWorld::ContactResultCallback& result;
  btVector3 queryLo, queryHi;
  WidenedContact(btCollisionObject* q, btCollisionWorld* w, btCollisionWorld::ContactResultCallback& r,
                 const btVector3& lo, const btVector3& hi)
      : query(q), world(w), result(r), queryLo(lo), queryHi(hi) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o == query || !result.needsCollision(o->getBroadphaseHandle())) return true;
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    if (!TestAabbAgainstAabb2(lo, hi, queryLo, queryHi)) return true;
    btCollisionObjectWrapper w0(nullptr, query->getCollisionShape(), query, query->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, o->getCollisionShape(), o, o->getWorldTransform(), -1, -1);
    btDispatcher* d = world->getDispatcher();
    btCollisionAlgorithm* algorithm = d->findAlgorithm(&w0, &w1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algorithm) return true;
    BridgedResult points(&w0, &w1, result);
    algorithm->processCollision(&w0, &w1, world->getDispatchInfo(), &points);
    algorithm->~btCollisionAlgorithm();
    d->freeCollisionAlgorithm(algorithm);
    return true;
  }
};

void contactTest(PhysicsWorld::Impl& m, btCollisionObject& query, btCollisionWorld::ContactResultCallback& r) {
  btVector3 lo, hi;
  query.getCollisionShape()->getAabb(query.getWorldTransform(), lo, hi);
  WidenedContact test(&query, m.dynamics.get(), r, lo, hi);
  const btVector3 slack = slackBox(m);
  m.broadphase->aabbTest(lo - slack, hi + slack, test);
}
}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, QueryTriggerInteraction q) {
  hit = RaycastHit{};
  const float dl = direction.magnitude();
  if (!origin.isFinite() || !direction.isFinite() || dl < 1e-12f || !(maxDistance > 0)) return false;
  prepareQueries(*this);
  RayCallback cb;
  // GJK ray casts are exact on large boxes, where the default sub-simplex cast is centimetres off.
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  cb.filter = {layerMask, q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers_ : q == QueryTriggerInteraction::Collide};
  cb.origin = origin;
  cb.dir = direction / dl;
  cb.length = reach(*impl_->broadphase, origin, maxDistance);
  rayTest(*impl_, toBt(origin), toBt(origin + cb.dir * cb.length), cb);
  if (!cb.found) return false;
  hit = cb.best;
  return true;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction q) {
  RaycastHit h;
  return raycast(origin, direction, h, maxDistance, layerMask, q);
}

int PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, std::vector<RaycastHit>& out,
                             float maxDistance, uint32_t layerMask, QueryTriggerInteraction q) {
  out.clear();
  const float dl = direction.magnitude();
  if (!origin.isFinite() || !direction.isFinite() || dl < 1e-12f || !(maxDistance > 0)) return 0;
  prepareQueries(*this);
  RayCallback cb;
  // GJK ray casts are exact on large boxes, where the default sub-simplex cast is centimetres off.
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  cb.filter = {layerMask, q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers_ : q == QueryTriggerInteraction::Collide};
  cb.origin = origin;
  cb.dir = direction / dl;
  cb.length = reach(*impl_->broadphase, origin, maxDistance);
  cb.all = true;
  cb.out = &out;
  rayTest(*impl_, toBt(origin), toBt(origin + cb.dir * cb.length), cb);
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(out.size());
}

bool PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                              float maxDistance, uint32_t layerMask, QueryTriggerInteraction q) {
  hit = RaycastHit{};
  const float dl = direction.magnitude();
  if (!origin.isFinite() || !direction.isFinite() || dl < 1e-12f || !(maxDistance > 0) || !(radius > 0)) return false;
  prepareQueries(*this);
  SweepCallback cb;
  cb.filter = {layerMask, q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers_ : q == QueryTriggerInteraction::Collide};
  cb.origin = origin;
  cb.dir = direction / dl;
  cb.radius = radius;
  cb.length = reach(*impl_->broadphase, origin, maxDistance);
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), toBt(origin));
  const btTransform to(btQuaternion::getIdentity(), toBt(origin + cb.dir * cb.length));
  sweepTest(*impl_, &sphere, from, to, cb);
  if (!cb.found) return false;
  hit = cb.best;
  return true;
}

namespace {
// The colliders touching the sphere, in registration order, each once, into the world's scratch
// (a compound's child may meet the sphere twice); the count.
int collectOverlaps(PhysicsWorld& w, const Vec3& center, float radius, uint32_t layerMask, bool hitTriggers) {
  PhysicsWorld::Impl& m = w.impl();
  std::vector<std::pair<int, Collider*>>& found = m.overlapFound;
  found.clear();
  if (!center.isFinite() || !(radius >= 0)) return 0;
  prepareQueries(w);
  btSphereShape sphere(std::max(radius, 1e-5f));
  btCollisionObject query;
  query.setCollisionShape(&sphere);
  query.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  OverlapCallback cb;
  cb.filter = {layerMask, hitTriggers};
  cb.query = &query;
  cb.found = &found;
  contactTest(m, query, cb);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return static_cast<int>(found.size());
}
}  // namespace

int PhysicsWorld::overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                                QueryTriggerInteraction q) {
  out.clear();
  const bool triggers = q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers_ : q == QueryTriggerInteraction::Collide;
  collectOverlaps(*this, center, radius, layerMask, triggers);
  for (const auto& f : impl_->overlapFound) out.push_back(f.second);
  return static_cast<int>(out.size());
}

// Allocates nothing: the answer comes from the world's scratch.
bool PhysicsWorld::checkSphere(const Vec3& center, float radius, uint32_t layerMask, QueryTriggerInteraction q) {
  const bool triggers = q == QueryTriggerInteraction::UseGlobal ? queriesHitTriggers_ : q == QueryTriggerInteraction::Collide;
  return collectOverlaps(*this, center, radius, layerMask, triggers) > 0;
}

}  // namespace engine
