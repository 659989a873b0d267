// Pose sync (step 2 of PhysicsWorld::physicsStep, and of every query): transforms moved by user
// code teleport their bodies (velocities kept); kinematic bodies move to their transform or
// their movePosition/moveRotation target; child colliders moved relative to their body rebuild
// it; triggers on bodies follow them; static colliders and triggers without a body follow their
// transforms. While stepping it also hands each body's queued pushes to applyPushes
// (ForceApplication.cpp) in the same pass, and records the velocities contacts report.
#include "engine/physics/PhysicsInternal.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <span>

namespace engine {

using namespace physics_detail;

void PhysicsWorld::Impl::teleport(Rigidbody& b) {
  BodyState& s = b.physicsState();
  const btTransform T = bodyFrame(b) * s.com;
  s.rb->setWorldTransform(T);
  s.rb->setInterpolationWorldTransform(T);
  s.rb->updateInertiaTensor();
  s.rb->activate(true);
  dynamics->updateSingleAabb(s.rb.get());
  s.movedThisStep = false;
}

namespace {
bool samePose(const btTransform& a, const btTransform& b) {
  if ((a.getOrigin() - b.getOrigin()).length2() > 1e-12f) return false;
  const btScalar d = std::fabs(a.getRotation().dot(b.getRotation()));
  return d > 1 - 1e-7f;
}
}  // namespace

namespace {
// The per-body passes chase pointers into memory no earlier pass touched (the body component,
// its state, its Bullet body, its transform). Asking a few bodies ahead lets those loads overlap
// instead of waiting one after the other; a prefetch never faults and never changes a result.
constexpr size_t kAheadFar = 8, kAheadMid = 4, kAheadNear = 2;
inline void prefetchAt(const void* p, size_t offset) { __builtin_prefetch(static_cast<const char*>(p) + offset); }
inline void prefetchBodyComponent(const std::vector<Rigidbody*>& v, size_t i) {
  if (i < v.size()) __builtin_prefetch(&v[i]->pendingPushes().used);  // its line holds the state pointer too
}
inline void prefetchBodyState(const std::vector<Rigidbody*>& v, size_t i) {
  if (i < v.size()) __builtin_prefetch(&v[i]->physicsState());
}
// The Bullet body's velocities, and the transform's flags (declared last).
inline void prefetchBodyParts(const std::vector<Rigidbody*>& v, size_t i) {
  if (i >= v.size()) return;
  const BodyState& s = v[i]->physicsState();
  if (const btRigidBody* rb = s.rb.get()) __builtin_prefetch(&rb->getLinearVelocity());
  if (s.transform) prefetchAt(s.transform, sizeof(Transform) - 1);
}
}  // namespace

void PhysicsWorld::Impl::syncPoses(bool stepping, float h) {
  for (size_t i = 0; i < bodies.size(); ++i) {
    prefetchBodyComponent(bodies, i + kAheadFar);
    prefetchBodyState(bodies, i + kAheadMid);
    prefetchBodyParts(bodies, i + kAheadNear);
    Rigidbody* b = bodies[i];
    BodyState& s = b->physicsState();
    btRigidBody* rb = s.rb.get();
    if (!rb || !s.inWorld) continue;
    Transform& t = *s.transform;
    const bool kinematic = s.kinematic;
    // Fast path for the common sleeping body: nothing moved it, nothing pushes it.
    if (stepping && !rb->isActive() && !kinematic && !t.movedByUser() && !b->pendingPushes().used && !s.dampingDirty &&
        s.simple) {
      s.activeAtStart = false;
      s.preStepVelocity = Vec3{};
      continue;
    }
    const bool teleported = t.movedByUser();
    if (teleported) {
      t.clearMovedByUser();
      teleport(*b);
    } else if (stepping && kinematic) {
      // Kinematic bodies move (with velocity, carrying what they touch) to their target or to
      // where their transform now is (a parent moved by physics).
      // Only explicit moves are written back: a follower already has its transform pose.
      btTransform target = bodyFrame(*b);
      if (s.hasMoveTarget) target.setOrigin(toBt(s.movePosition));
      if (s.hasMoveRotation) target.setRotation(toBt(s.moveRotation));
      s.movedThisStep = s.hasMoveTarget || s.hasMoveRotation;
      s.hasMoveTarget = s.hasMoveRotation = false;
      const btTransform T = target * s.com;
      if (!samePose(T, rb->getWorldTransform())) rb->setWorldTransform(T);
    }
    // Child colliders moved relative to their body rebuild it (a simple body has none).
    for (Collider* c : s.simple ? std::span<Collider* const>{} : std::span<Collider* const>(s.colliders)) {
      Transform& ct = c->transform();
      if (&ct == &t || !ct.movedByUser()) continue;
      ct.clearMovedByUser();
      ColliderState& cs = c->physicsState();
      if (ct.lossyScale() != cs.builtScale || !samePose(bodyFrame(*b).inverse() * shapeWorld(*c), cs.inBody))
        markBodyDirty(*b);
    }
    for (Collider* c : s.simple ? std::span<Collider* const>{} : std::span<Collider* const>(s.triggers)) {
      Transform& ct = c->transform();
      ColliderState& cs = c->physicsState();
      if (&ct != &t && ct.movedByUser()) {
        ct.clearMovedByUser();
        if (ct.lossyScale() != cs.builtScale) {
          cs.shapeDirty = true;
          cs.objectDirty = true;
          structureDirty = true;
        }
        cs.inBody = bodyFrame(*b).inverse() * shapeWorld(*c);
      }
      if (!cs.object || !cs.inWorld) continue;
      cs.object->setWorldTransform(rb->getWorldTransform() * s.comInv * cs.inBody);
      // Between steps a teleport carries the triggers out of their boxes: the query slack grows
      // to cover them (no box is moved outside the step; the step refreshes every box itself).
      if (teleported && !stepping) querySlack = std::max(querySlack, outsideBox(cs.object.get()));
    }
    if (!stepping) continue;
    if (s.dampingDirty) applyDamping(*b, h);
    s.activeAtStart = rb->isActive();
    if (kinematic) {
      s.preStepVelocity = fromBt(rb->getLinearVelocity());
      continue;
    }
    ForceAccumulator& pushes = b->pendingPushes();
    if (pushes.used || b->constraints()) applyPushes(s, pushes, h);
    s.preStepVelocity = fromBt(rb->getLinearVelocity());
  }
  // Static colliders and triggers without a body follow their transforms.
  for (Collider* c : ownObjectColliders) {
    ColliderState& cs = c->physicsState();
    if (cs.owner || !cs.object || !cs.inWorld) continue;
    Transform& ct = c->transform();
    if (!ct.movedByUser()) continue;
    ct.clearMovedByUser();
    if (ct.lossyScale() != cs.builtScale) {
      cs.shapeDirty = true;
      cs.objectDirty = true;
      structureDirty = true;
      continue;
    }
    cs.object->setWorldTransform(shapeWorld(*c));
    dynamics->updateSingleAabb(cs.object.get());
    cs.object->activate(false);
  }
}

}  // namespace engine
