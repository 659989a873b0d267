/*
 * Puts Bullet's stock ray, sweep and contact tests to a world and reduces the answers to a hit
 * flag, a distance or a count. The free functions do the work on a given btCollisionWorld, and the
 * class methods hand them the dynamics world of their PhysicsWorld. A cast becomes two end points,
 * and Bullet's hit fraction between them is turned back into metres, which is right only for a
 * unit direction.
 */
#include "engine/physics/BulletQueryBaseline.h"

#include "engine/physics/BulletQueries.h"
#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace engine {

namespace physics_detail {

namespace {
// Compares each contact's other object with the previous one, so contacts arriving as A, A, B
// count 2. The state is not reset, so one instance serves one contactTest.
struct CountObjects final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* query = nullptr;
  const btCollisionObject* last = nullptr;
  int count = 0;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > 0) return 0;
    const btCollisionObject* other = w0->getCollisionObject() == query ? w1->getCollisionObject() : w0->getCollisionObject();
    if (other != last) ++count;  // points of one object arrive together
    last = other;
    return 0;
  }
};
}  // namespace

bool bulletRaycast(btCollisionWorld& world, const Vec3& o, const Vec3& d, float maxDistance, float* distance) {
  const btVector3 from = toBt(o), to = toBt(o + d * maxDistance);
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  // Picks Bullet's GJK convex cast over its default sub-simplex cast for convex shapes.
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  world.rayTest(from, to, cb);
  if (distance) *distance = cb.hasHit() ? cb.m_closestHitFraction * maxDistance : 0;
  return cb.hasHit();
}

bool bulletSphereCast(btCollisionWorld& world, const Vec3& o, float radius, const Vec3& d, float maxDistance,
                      float* distance) {
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), toBt(o)), to(btQuaternion::getIdentity(), toBt(o + d * maxDistance));
  btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
  world.convexSweepTest(&sphere, from, to, cb);
  // The fraction is of the centre's path: a sphere of radius 0.5 starting 5 m above a floor with
  // maxDistance 10 stops at 0.45, so 4.5 m.
  if (distance) *distance = cb.hasHit() ? cb.m_closestHitFraction * maxDistance : 0;
  return cb.hasHit();
}

int bulletOverlapCount(btCollisionWorld& world, const Vec3& c, float radius) {
  btSphereShape sphere(radius);
  // A temporary object that is not added to the world; it only carries the sphere through
  // contactTest.
  btCollisionObject query;
  query.setCollisionShape(&sphere);
  query.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(c)));
  CountObjects cb;
  cb.query = &query;
  world.contactTest(&query, cb);
  return cb.count;
}

}  // namespace physics_detail

bool BulletQueryBaseline::raycast(const Vec3& o, const Vec3& d, float maxDistance) const {
  return physics_detail::bulletRaycast(*world_.impl().dynamics, o, d, maxDistance);
}

bool BulletQueryBaseline::sphereCast(const Vec3& o, float radius, const Vec3& d, float maxDistance) const {
  return physics_detail::bulletSphereCast(*world_.impl().dynamics, o, radius, d, maxDistance);
}

int BulletQueryBaseline::overlapSphere(const Vec3& c, float radius) const {
  return physics_detail::bulletOverlapCount(*world_.impl().dynamics, c, radius);
}

}  // namespace engine
