// Building (step 1 of PhysicsWorld::physicsStep, and of every query): flush turns what
// registration marked dirty into Bullet objects, in registration order. A body gets its shape
// (one collider used directly, or a compound), its mass properties (MassProperties.cpp), its
// flags, damping and sleeping thresholds; colliders without a body and all triggers get a
// collision object of their own. Also keeps the lists later passes walk: own-object colliders,
// the parents-first write-back order, the world's solver iteration count.
#include "engine/physics/MassProperties.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;

bool nearIdentity(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  return t.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(q.w()) - 1) < 1e-6f;
}

// A collider's shape frame in its body's frame; exact for colliders on the body's own object.
btTransform shapeInBody(const Rigidbody& b, const Collider& c, const btTransform& invBody) {
  if (&c.transform() == &b.transform()) {
    const ColliderShape s = c.worldShape();
    return btTransform(btQuaternion::getIdentity(), toBt(b.transform().rotation().inverse() * (s.position - b.transform().position())));
  }
  return invBody * toBt(c.worldShape().position, c.worldShape().rotation);
}

}  // namespace

btTransform PhysicsWorld::Impl::bodyFrame(const Rigidbody& b) const {
  const Transform& t = b.transform();
  return toBt(t.position(), t.rotation());
}

btTransform PhysicsWorld::Impl::shapeWorld(const Collider& c) const {
  const ColliderShape s = c.worldShape();
  return toBt(s.position, s.rotation);
}

void PhysicsWorld::Impl::ensureShape(Collider& c) {
  ColliderState& s = c.physicsState();
  const Vec3 sc = c.transform().lossyScale();
  if (s.shape && !s.shapeDirty && s.builtScale == sc) {
    s.shape->setUserIndex(static_cast<int>(s.order));
    refreshShapeFlags(c);
    return;
  }
  s.shapeDirty = false;
  s.builtScale = sc;
  const ColliderShape w = c.worldShape();
  std::unique_ptr<btCollisionShape> shape;
  switch (w.kind) {
    case ColliderKind::Box: {
      const btVector3 half = toBt(w.size * 0.5f);
      auto box = std::make_unique<btBoxShape>(half);
      // The margin sits inside the box; keep it small next to thin sides.
      const btScalar minHalf = std::min(half.x(), std::min(half.y(), half.z()));
      box->setMargin(std::min(btScalar(0.04), std::max(btScalar(0.0005), minHalf * btScalar(0.2))));
      shape = std::move(box);
      break;
    }
    case ColliderKind::Sphere: shape = std::make_unique<btSphereShape>(std::max(w.radius, 1e-4f)); break;
    case ColliderKind::Capsule: {
      const float r = std::max(w.radius, 1e-4f);
      const float cyl = std::max(0.0f, w.height - 2 * r);
      if (w.direction == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, cyl);
      else if (w.direction == 2)
        shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
      else
        shape = std::make_unique<btCapsuleShape>(r, cyl);
      break;
    }
    case ColliderKind::Mesh: {
      auto hull = std::make_unique<btConvexHullShape>();
      for (const Vec3& p : w.vertices) hull->addPoint(toBt(p), false);
      if (w.vertices.empty()) hull->addPoint(btVector3(0, 0, 0), false);
      hull->recalcLocalAabb();
      btVector3 lo, hi;
      hull->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 ext = hi - lo;
      hull->setMargin(std::min(btScalar(0.02), std::max(btScalar(0.0005), ext.minAxis() >= 0 ? ext[ext.minAxis()] * btScalar(0.1) : btScalar(0.01))));
      shape = std::move(hull);
      break;
    }
  }
  shape->setUserPointer(&c);
  // Registration order, where the overlap query sorts its results without reaching the collider.
  shape->setUserIndex(static_cast<int>(s.order));
  s.shape = std::move(shape);
  refreshShapeFlags(c);
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyState& s) {
  if (s.rb && s.inWorld) dynamics->removeRigidBody(s.rb.get());
  s.inWorld = false;
}

void PhysicsWorld::Impl::buildBody(Rigidbody& b) {
  BodyState& s = b.physicsState();
  s.dirty = false;
  ++s.buildCount;
  btVector3 oldOrigin(0, 0, 0);
  const bool hadBody = s.rb && s.inWorld;
  if (s.rb) oldOrigin = s.rb->getWorldTransform().getOrigin();
  removeBodyFromWorld(s);

  const btTransform bodyT = bodyFrame(b);
  // The body is built at its transform's current pose: a user move before now needs no
  // teleport on top (a second AABB update would only reorder the broadphase's bookkeeping,
  // and with it the order in which contacts are found and solved).
  b.transform().clearMovedByUser();
  const btTransform inv = bodyT.inverse();
  std::vector<MassPart> parts;
  parts.reserve(s.colliders.size());
  for (Collider* c : s.colliders) {
    ensureShape(*c);
    ColliderState& cs = c->physicsState();
    cs.inBody = shapeInBody(b, *c, inv);
    parts.push_back(massPartOf(*c, cs.inBody));
  }
  for (Collider* c : s.triggers) {
    c->physicsState().inBody = shapeInBody(b, *c, inv);
    c->physicsState().objectDirty = true;
  }

  // Automatic mass properties: uniform density over the solid colliders.
  const float mass = b.mass();
  const MassProperties automatic = combineMassParts(parts, mass);
  s.autoCom = automatic.centerOfMass;
  s.autoInertia = automatic.inertia;
  s.autoInertiaRotation = automatic.inertiaRotation;

  // Manual values are taken as given (their getters do not build when not automatic).
  const Vec3 useCom = b.automaticCenterOfMass() ? s.autoCom : b.centerOfMass();
  const Vec3 useInertia = b.automaticInertiaTensor() ? s.autoInertia : b.inertiaTensor();
  const Quat useRot = b.automaticInertiaTensor() ? s.autoInertiaRotation : b.inertiaTensorRotation();
  s.com = toBt(useCom, useRot);
  s.comInv = s.com.inverse();
  s.comIdentity = s.com.getOrigin().isZero() && s.com.getBasis() == btMatrix3x3::getIdentity();

  // Shape: one collider used directly when it sits on the centre-of-mass frame, else a compound.
  btCollisionShape* shape = nullptr;
  s.actor.kind = ActorKind::Body;
  s.actor.body = &b;
  s.actor.children.clear();
  s.actor.single = nullptr;
  bool mixedMaterials = false;
  if (s.colliders.size() == 1 && nearIdentity(s.comInv * s.colliders[0]->physicsState().inBody)) {
    s.compound.reset();
    shape = s.colliders[0]->physicsState().shape.get();
    s.actor.single = s.colliders[0];
  } else {
    s.compound = std::make_unique<btCompoundShape>(s.colliders.size() > 8, static_cast<int>(s.colliders.size()));
    for (Collider* c : s.colliders) {
      s.compound->addChildShape(s.comInv * c->physicsState().inBody, c->physicsState().shape.get());
      s.actor.children.push_back(c);
      const PhysicMaterial& m0 = s.colliders[0]->material();
      const PhysicMaterial& m1 = c->material();
      if (m0.dynamicFriction != m1.dynamicFriction || m0.bounciness != m1.bounciness ||
          m0.frictionCombine != m1.frictionCombine || m0.bounceCombine != m1.bounceCombine)
        mixedMaterials = true;
    }
    shape = s.compound.get();
  }
  s.actor.maxAngularVelocity = b.maxAngularVelocity();

  const bool kinematic = b.isKinematic();
  s.kinematic = kinematic;
  const btVector3 inertia = kinematic ? btVector3(0, 0, 0) : toBt(useInertia);
  if (!s.rb) {
    btRigidBody::btRigidBodyConstructionInfo ci(kinematic ? 0 : mass, nullptr, shape, inertia);
    s.rb = std::make_unique<btRigidBody>(ci);
    s.rb->setUserPointer(&s.actor);
    s.rb->setLinearVelocity(toBt(s.pendingVelocity));
    s.rb->setAngularVelocity(toBt(s.pendingAngularVelocity));
    ++s.generation;
  } else {
    s.rb->setCollisionShape(shape);
  }
  const btTransform T = bodyT * s.com;
  if (hadBody && !kinematic) {
    // Keep the motion of the material: the centre of mass may have moved within the body.
    const btVector3 w = s.rb->getAngularVelocity();
    s.rb->setLinearVelocity(s.rb->getLinearVelocity() + w.cross(T.getOrigin() - oldOrigin));
  }
  s.rb->setWorldTransform(T);
  s.rb->setInterpolationWorldTransform(T);
  int flags = s.rb->getCollisionFlags();
  flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
             btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (mixedMaterials) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  s.rb->setCollisionFlags(flags);
  if (kinematic) {
    s.rb->setMassProps(0, btVector3(0, 0, 0));
    s.rb->setLinearVelocity(btVector3(0, 0, 0));
    s.rb->setAngularVelocity(btVector3(0, 0, 0));
    s.rb->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    s.rb->setMassProps(mass, inertia);
    s.rb->forceActivationState(ACTIVE_TAG);
    s.rb->setDeactivationTime(0);
  }
  s.rb->setFlags(s.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  s.rb->setGravity(b.useGravity() ? toBt(gravity) : btVector3(0, 0, 0));
  s.rb->updateInertiaTensor();
  b.setConstraints(b.constraints());
  s.rb->setSleepingThresholds(btScalar(0.1), btScalar(0.1));
  if (b.collisionDetectionMode() != CollisionDetectionMode::Discrete && shape) {
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 ext = hi - lo;
    const btScalar minExt = std::max(btScalar(1e-3), ext[ext.minAxis()]);
    s.rb->setCcdMotionThreshold(minExt * btScalar(0.5));
    s.rb->setCcdSweptSphereRadius(minExt * btScalar(0.4));
  } else {
    s.rb->setCcdMotionThreshold(0);
  }
  s.dampingDirty = true;
  applyDamping(b, lastH > 0 ? lastH : owner.world().time().fixedDeltaTime());
  refreshFlags(s.rb.get(), s.actor);
  addBodyToWorld(b);
}

void PhysicsWorld::Impl::addBodyToWorld(Rigidbody& b) {
  BodyState& s = b.physicsState();
  if (s.inWorld || !s.rb) return;
  const bool kinematic = b.isKinematic();
  dynamics->addRigidBody(s.rb.get(), kinematic ? kStaticGroup : kDynamicGroup,
                         kinematic ? (btBroadphaseProxy::AllFilter ^ kStaticGroup) : btBroadphaseProxy::AllFilter);
  s.inWorld = true;
}

void PhysicsWorld::Impl::applyDamping(Rigidbody& b, float h) {
  BodyState& s = b.physicsState();
  if (!s.rb || h <= 0) return;
  s.dampingDirty = false;
  // Bullet scales velocities by (1 - c)^h per step; we want 1 / (1 + drag h).
  auto map = [h](float drag) -> btScalar {
    if (drag <= 0) return 0;
    const double keep = std::pow(1.0 / (1.0 + static_cast<double>(drag) * h), 1.0 / h);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
  };
  s.rb->setDamping(map(b.drag()), map(b.angularDrag()));
}

void PhysicsWorld::Impl::buildColliderObject(Collider& c) {
  ColliderState& s = c.physicsState();
  if (s.object && s.inWorld) dynamics->removeCollisionObject(s.object.get());
  s.inWorld = false;
  ensureShape(c);
  if (!s.object) s.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = s.object.get();
  o->setCollisionShape(s.shape.get());
  s.actor.kind = c.isTrigger() ? ActorKind::Trigger : ActorKind::Static;
  s.actor.single = &c;
  s.actor.body = s.owner;
  s.actor.children.clear();
  o->setUserPointer(&s.actor);
  refreshFlags(o, s.actor);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  if (s.owner) {
    if (!s.owner->physicsState().dirty) s.inBody = bodyFrame(*s.owner).inverse() * shapeWorld(c);
    o->setWorldTransform(bodyFrame(*s.owner) * s.inBody);
  } else {
    o->setWorldTransform(shapeWorld(c));
  }
  if (c.isTrigger()) {
    o->forceActivationState(DISABLE_DEACTIVATION);
    dynamics->addCollisionObject(o, kDynamicGroup, btBroadphaseProxy::AllFilter);
  } else {
    o->forceActivationState(ISLAND_SLEEPING);
    dynamics->addCollisionObject(o, kStaticGroup, btBroadphaseProxy::AllFilter ^ kStaticGroup);
  }
  s.inWorld = true;
}

void PhysicsWorld::Impl::removeColliderObject(Collider& c) {
  ColliderState& s = c.physicsState();
  if (s.object && s.inWorld) dynamics->removeCollisionObject(s.object.get());
  s.inWorld = false;
}

void PhysicsWorld::Impl::updateSolverIterations() {
  anyDepenetrationCap = false;
  lowestAngularCap = BT_LARGE_FLOAT;
  for (const Rigidbody* b : bodies) {
    if (b->maxDepenetrationVelocity() < BT_LARGE_FLOAT) anyDepenetrationCap = true;
    lowestAngularCap = std::min(lowestAngularCap, b->physicsState().actor.maxAngularVelocity);
  }
  const int n = owner.solverIterations();
  if (n != solverIterationsApplied) {
    // Bullet has one iteration count for the whole world: the highest any body asks for.
    dynamics->getSolverInfo().m_numIterations = n;
    solverIterationsApplied = n;
  }
}

void PhysicsWorld::Impl::flush() {
  if (!structureDirty) return;
  structureDirty = false;
  // Bodies and own-object colliders enter Bullet in registration order (insertion order
  // changes results; this keeps a scene's result independent of how its changes were batched).
  size_t bi = 0, ci = 0;
  while (bi < bodies.size() || ci < colliders.size()) {
    const bool takeBody = ci >= colliders.size() ||
                          (bi < bodies.size() && bodies[bi]->physicsState().order < colliders[ci]->physicsState().order);
    if (takeBody) {
      Rigidbody* b = bodies[bi++];
      if (b->physicsState().dirty) buildBody(*b);
      continue;
    }
    Collider* c = colliders[ci++];
    ColliderState& s = c->physicsState();
    if (!s.objectDirty) continue;
    if (s.owner && s.owner->physicsState().dirty) {
      // Built right after its body (which comes later in the order).
      continue;
    }
    s.objectDirty = false;
    if (!s.owner || c->isTrigger())
      buildColliderObject(*c);
    else
      removeColliderObject(*c);
  }
  for (Collider* c : colliders) {
    ColliderState& s = c->physicsState();
    if (!s.objectDirty) continue;
    s.objectDirty = false;
    if (!s.owner || c->isTrigger())
      buildColliderObject(*c);
    else
      removeColliderObject(*c);
  }
  for (Rigidbody* b : bodies) {
    BodyState& s = b->physicsState();
    s.simple = s.triggers.empty() && s.colliders.size() == 1 && &s.colliders[0]->transform() == s.transform;
  }
  ownObjectColliders.clear();
  for (Collider* c : colliders)
    if (!c->physicsState().owner && c->physicsState().object) ownObjectColliders.push_back(c);
  if (writeBackDirty) {
    writeBackDirty = false;
    for (Rigidbody* b : bodies) {
      int d = 0;
      for (const Transform* t = b->transform().parent(); t; t = t->parent()) ++d;
      b->physicsState().depth = d;
    }
    std::vector<Rigidbody*> order = bodies;
    std::stable_sort(order.begin(), order.end(),
                     [](const Rigidbody* x, const Rigidbody* y) { return x->physicsState().depth < y->physicsState().depth; });
    writeBackOrder.clear();
    for (Rigidbody* b : order) writeBackOrder.push_back(&b->physicsState());
  }
  updateSolverIterations();
  slackKnown = false;  // what was built or moved in the build is measured at the next query
}


}  // namespace engine
