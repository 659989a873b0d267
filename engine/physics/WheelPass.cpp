// Wheel pass (step 3 of PhysicsWorld::physicsStep, after the joints): every registered wheel
// finds its body, casts its suspension ray against this step's poses and pushes its body
// (WheelCollider::step and applyImpulses hold the tyre model).
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/GameObject.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

// The exact entry of the ray origin + dir * t (t in [0, length]) into a box collider: its
// distance and outward face normal. Bullet's convex cast against a box is iterative: on the
// airfield's runway box (1.4 km long) its normal tilted by up to 3 degrees from one step to the
// next and at times pointed into the box, and the suspension pushes along it. False when the
// ray misses the box or starts inside it.
bool rayIntoBox(const BoxCollider& box, const Vec3& origin, const Vec3& dir, float length, float& distance,
                Vec3& normal) {
  const Transform& t = box.transform();
  const Vec3 o = t.inverseTransformPoint(origin) - box.center();
  const Vec3 d = t.inverseTransformPoint(origin + dir) - box.center() - o;  // per metre of ray
  const Vec3 half = box.size() * 0.5f;
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, hs[3] = {half.x, half.y, half.z};
  float enter = 0, leave = length;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(ds[i]) < 1e-12f) {
      if (os[i] < -hs[i] || os[i] > hs[i]) return false;
      continue;
    }
    float t0 = (-hs[i] - os[i]) / ds[i], t1 = (hs[i] - os[i]) / ds[i];
    float s = -1;  // entering through the face on the axis' negative side
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (axis < 0) return false;
  // A face normal goes through the inverse transpose of the scale.
  const Vec3 scale = t.lossyScale();
  const Vec3 local = axis == 0 ? Vec3{sign / scale.x, 0, 0}
                     : axis == 1 ? Vec3{0, sign / scale.y, 0}
                                 : Vec3{0, 0, sign / scale.z};
  normal = (t.rotation() * local).normalized();
  distance = enter;
  return true;
}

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
    if (const auto* box = dynamic_cast<const BoxCollider*>(c)) {
      float d = 0;
      Vec3 n;
      if (rayIntoBox(*box, origin, dir, length, d, n)) {
        best.distance = d;
        best.point = origin + dir * d;
        best.normal = n;
      }
    }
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
