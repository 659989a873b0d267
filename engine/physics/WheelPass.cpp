// Wheel pass (step 3 of PhysicsWorld::physicsStep, after the joints): every registered wheel
// finds its body, casts its suspension ray against this step's poses and pushes its body
// (WheelCollider::step and applyImpulses hold the tyre model).
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/GameObject.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

namespace engine {

using namespace physics_detail;

namespace {
struct WheelRayCallback final : btCollisionWorld::RayResultCallback {
  const Rigidbody* ignore = nullptr;
  const uint32_t* layerMatrix = nullptr;
  int layer = 0;
  Vec3 origin, dir;
  float length = 0;
  RaycastHit best;
  bool found = false;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Actor* a = actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return a && a->kind != ActorKind::Trigger && !(ignore && a->body == ignore);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const Actor* a = actorOf(r.m_collisionObject);
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = a ? a->colliderFor(child) : nullptr;
    if (!c || !(layerMatrix[layer & 31] & (1u << (c->gameObject().layer() & 31)))) return m_closestHitFraction;
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    best.distance = r.m_hitFraction * length;
    best.point = origin + dir * best.distance;
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    best.normal = fromBt(n.fuzzyZero() ? btVector3(0, 1, 0) : n.normalized());
    best.collider = c;
    best.rigidbody = c->attachedRigidbody();
    found = true;
    return m_closestHitFraction;
  }
};
}  // namespace

bool PhysicsWorld::Impl::wheelRay(const Vec3& from, const Vec3& dir, float length, const Rigidbody* ignore, int layer,
                                  RaycastHit& hit) {
  WheelRayCallback cb;
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  cb.ignore = ignore;
  cb.layerMatrix = layerMatrix;
  cb.layer = layer;
  cb.origin = from;
  cb.dir = dir;
  cb.length = length;
  dynamics->rayTest(toBt(from), toBt(from + dir * length), cb);
  if (!cb.found) return false;
  hit = cb.best;
  return true;
}

void PhysicsWorld::Impl::addWheel(WheelCollider& w) {
  if (w.registered()) return;
  w.setRegistered(true);
  wheels.push_back(&w);
}

void PhysicsWorld::Impl::removeWheel(WheelCollider& w) {
  if (!w.registered()) return;
  w.setRegistered(false);
  wheels.erase(std::find(wheels.begin(), wheels.end(), &w));
}

void PhysicsWorld::Impl::updateWheels(float h) {
  if (wheels.empty()) return;
  // Rays need the broadphase boxes of this step's poses.
  dynamics->updateAabbs();
  for (WheelCollider* w : wheels) {
    Rigidbody* owner = nullptr;
    for (const Transform* t = &w->transform(); t && !owner; t = t->parent())
      for (const auto& c : t->gameObject().components())
        if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->physicsState().world == this) {
          owner = rb;
          break;
        }
    w->setBody(owner);
  }
  for (WheelCollider* w : wheels) {
    int count = 0;
    for (WheelCollider* o : wheels) count += o->attachedRigidbody() == w->attachedRigidbody() ? 1 : 0;
    w->step(this->owner, h, count);
  }
  for (WheelCollider* w : wheels) w->applyImpulses();
}

}  // namespace engine
