#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsInternal.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace engine {

using namespace physics_detail;

namespace physics_detail {

bool Actor::dynamic() const { return body && !body->isKinematic() && kind == ActorKind::Body; }

namespace {

constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
// Bullet's own transform integration clamps the rotation per step to this angle (rad); faster
// spins are integrated by ZovDynamicsWorld instead.
constexpr btScalar kBulletAngleClamp = btScalar(0.5) * SIMD_HALF_PI;

PhysicMaterial materialOf(const Actor* a) {
  if (!a) return {};
  if (a->single) return a->single->material();
  if (!a->children.empty()) return a->children[0]->material();
  return {};
}

bool bothOurs(int fa, int fb) { return fa >= 0 && fb >= 0 && (fa & fb & kOurs); }
PhysicMaterialCombine combineOf(int flags, int shift) { return static_cast<PhysicMaterialCombine>((flags >> shift) & 3); }

// Materials as refreshFlags stored them on the objects (see ObjectFlags).
btScalar combinedFriction(const btCollisionObject* o0, const btCollisionObject* o1) {
  const int fa = o0->getUserIndex(), fb = o1->getUserIndex();
  if (!bothOurs(fa, fb)) return btManifoldResult::calculateCombinedFriction(o0, o1);
  return combineMaterialValue(o0->getFriction(), combineOf(fa, kFrictionCombineShift), o1->getFriction(),
                              combineOf(fb, kFrictionCombineShift));
}

btScalar combinedRestitution(const btCollisionObject* o0, const btCollisionObject* o1) {
  const int fa = o0->getUserIndex(), fb = o1->getUserIndex();
  if (!bothOurs(fa, fb)) return btManifoldResult::calculateCombinedRestitution(o0, o1);
  return combineMaterialValue(o0->getRestitution(), combineOf(fa, kBounceCombineShift), o1->getRestitution(),
                              combineOf(fb, kBounceCombineShift));
}

// Per-point materials for compound bodies whose children differ (CF_CUSTOM_MATERIAL_CALLBACK).
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
  const auto* c0 = static_cast<const Collider*>(w0->getCollisionShape()->getUserPointer());
  const auto* c1 = static_cast<const Collider*>(w1->getCollisionShape()->getUserPointer());
  if (!c0 || !c1) return false;
  const PhysicMaterial& ma = c0->material();
  const PhysicMaterial& mb = c1->material();
  cp.m_combinedFriction = combineMaterialValue(ma.dynamicFriction, ma.frictionCombine, mb.dynamicFriction, mb.frictionCombine);
  cp.m_combinedRestitution = combineMaterialValue(ma.bounciness, ma.bounceCombine, mb.bounciness, mb.bounceCombine);
  return true;
}

// Child-shape filter inside compound bodies: our shapes carry their Collider as user pointer.
bool childPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* c0 = static_cast<const Collider*>(s0->getUserPointer());
  const auto* c1 = static_cast<const Collider*>(s1->getUserPointer());
  if (!c0 || !c1) return true;
  const PhysicsWorld::Impl* w = c0->physicsState().world;
  if (!w) return true;
  return w->collidersInteract(*c0, *c1);
}

}  // namespace

bool ZovDispatcher::needsCollision(const btCollisionObject* o0, const btCollisionObject* o1) {
  const int fa = o0->getUserIndex(), fb = o1->getUserIndex();
  if (fa < 0 || fb < 0 || !(fa & fb & kOurs)) return btCollisionDispatcher::needsCollision(o0, o1);
  const int ba = o0->getUserIndex2();
  if (ba && ba == o1->getUserIndex2()) return false;  // a body's own colliders and triggers
  const int any = fa | fb;
  const bool trigger = (any & kTrigger) != 0;
  if (trigger) {
    if (!(any & kHasBody)) return false;
  } else if (!(any & kDynamic)) {
    return false;
  }
  if (fa & fb & kSingle) {
    if (!(w_->layerMatrix[fa & kLayerMask] & (1u << (fb & kLayerMask)))) return false;
    if ((fa & fb & kIgnores) && !w_->collidersInteract(*actorOf(o0)->single, *actorOf(o1)->single)) return false;
  }
  // Triggers are checked even when both sides sleep, so a sleeping body stays "inside".
  return trigger || btCollisionDispatcher::needsCollision(o0, o1);
}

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
  btDiscreteDynamicsWorld::integrateTransforms(h);
  for (const auto& s : spins) {
    btTransform t = s.rb->getWorldTransform();
    t.setRotation(s.q);
    s.rb->setWorldTransform(t);
    s.rb->updateInertiaTensor();
  }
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
  btDiscreteDynamicsWorld::solveConstraints(info);
}

}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o), world(o.world()) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<ZovDispatcher>(config.get(), this);
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics = std::make_unique<ZovDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get(), this);
  dynamics->setGravity(toBt(gravity));
  for (uint32_t& row : layerMatrix) row = 0xffffffffu;
  // Process-wide Bullet hooks; each falls back to Bullet's default for objects that are not ours.
  gCompoundChildShapePairCallback = &childPairFilter;
  gCompoundCompoundChildShapePairCallback = &childPairFilter;
  gCalculateCombinedFrictionCallback = &combinedFriction;
  gCalculateCombinedRestitutionCallback = &combinedRestitution;
  gContactAddedCallback = &contactAdded;
  pairs.reserve(256);
  freePairs.reserve(256);
  events.reserve(512);
  touched.reserve(256);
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
  } else {
    impl_->ignorePairs.erase(it);
    --a.physicsState().ignoreCount;
    --b.physicsState().ignoreCount;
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
  for (auto it = impl_->ignorePairs.begin(); it != impl_->ignorePairs.end();) {
    if (it->second.first == col || it->second.second == col) {
      --it->second.first->physicsState().ignoreCount;
      --it->second.second->physicsState().ignoreCount;
      it = impl_->ignorePairs.erase(it);
    } else {
      ++it;
    }
  }
}

void PhysicsWorld::onLayerChanged(GameObject& g) {
  for (const auto& c : g.components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->physicsState().world == impl_.get())
    {
      impl_->refreshFlagsOf(*col);
      impl_->cleanPairsOf(*col);
    }
}

void PhysicsWorld::onParentChanged(Transform& t) {
  impl_->reattachSubtree(t);
  impl_->writeBackDirty = true;
}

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
  m.dynamics->stepSimulation(h, 0, h);
  m.aabbsStale = true;
  m.writeBack();
  m.checkBreaks();
  m.collectPairs();
  m.deliver();
}

// --- registration -----------------------------------------------------------------------------

void PhysicsWorld::Impl::markBodyDirty(Rigidbody& b) {
  b.physicsState().dirty = true;
  structureDirty = true;
}

Rigidbody* PhysicsWorld::Impl::findOwner(const Collider& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent()) {
    for (const auto& comp : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->physicsState().world == this) return rb;
  }
  return nullptr;
}

namespace {
void insertByOrder(std::vector<Collider*>& v, Collider* c) {
  const uint64_t o = c->physicsState().order;
  auto it = std::upper_bound(v.begin(), v.end(), o, [](uint64_t x, const Collider* y) { return x < y->physicsState().order; });
  v.insert(it, c);
}
void eraseValue(std::vector<Collider*>& v, Collider* c) {
  auto it = std::find(v.begin(), v.end(), c);
  if (it != v.end()) v.erase(it);
}
}  // namespace

void PhysicsWorld::Impl::attachCollider(Collider& c, Rigidbody* owner) {
  ColliderState& s = c.physicsState();
  s.owner = owner;
  if (owner) {
    BodyState& b = owner->physicsState();
    insertByOrder(c.isTrigger() ? b.triggers : b.colliders, &c);
    if (!c.isTrigger()) markBodyDirty(*owner);
  }
  s.objectDirty = true;
  structureDirty = true;
}

void PhysicsWorld::Impl::detachCollider(Collider& c) {
  ColliderState& s = c.physicsState();
  if (Rigidbody* owner = s.owner) {
    BodyState& b = owner->physicsState();
    eraseValue(b.triggers, &c);
    eraseValue(b.colliders, &c);
    // The body may hold this collider's shape: take it out of the world until it is rebuilt.
    if (!c.isTrigger()) {
      removeBodyFromWorld(b);
      markBodyDirty(*owner);
    }
  }
  removeColliderObject(c);
  s.owner = nullptr;
}

void PhysicsWorld::Impl::addCollider(Collider& c) {
  ColliderState& s = c.physicsState();
  if (s.world) return;
  s.world = this;
  s.order = nextOrder++;
  colliders.push_back(&c);
  attachCollider(c, findOwner(c));
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
  ColliderState& s = c.physicsState();
  if (s.world != this) return;
  endPairsOf(c);
  if (s.world != this) return;  // a handler removed it already
  detachCollider(c);
  s.world = nullptr;
  eraseValue(colliders, &c);
  eraseValue(ownObjectColliders, &c);
  // Pairs a handler created meanwhile cannot exist (no step ran), but stay safe.
  for (size_t slot = 0; slot < pairs.size() && s.pairCount > 0; ++slot)
    if (pairs[slot].live && (pairs[slot].ra == &c || pairs[slot].rb == &c)) freePair(static_cast<int>(slot));
}

void PhysicsWorld::Impl::addBody(Rigidbody& b) {
  BodyState& s = b.physicsState();
  if (s.world) return;
  s.world = this;
  s.order = nextOrder++;
  s.transform = &b.transform();
  bodies.push_back(&b);
  writeBackDirty = true;
  markBodyDirty(b);
  reattachSubtree(b.transform());
  for (Joint* j : joints) j->physicsState().dirty = true;
}

void PhysicsWorld::Impl::removeBody(Rigidbody& b) {
  BodyState& s = b.physicsState();
  if (s.world != this) return;
  jointsOfBodyChanged(b);  // their constraints hold this body's btRigidBody
  removeBodyFromWorld(s);
  s.world = nullptr;
  bodies.erase(std::find(bodies.begin(), bodies.end(), &b));
  writeBackDirty = true;
  // Its colliders fall to the next body up the hierarchy, or become static.
  std::vector<Collider*> mine = s.colliders;
  mine.insert(mine.end(), s.triggers.begin(), s.triggers.end());
  for (Collider* c : mine) {
    detachCollider(*c);
    attachCollider(*c, findOwner(*c));
  }
  s.colliders.clear();
  s.triggers.clear();
  if (s.rb) {
    s.pendingVelocity = fromBt(s.rb->getLinearVelocity());
    s.pendingAngularVelocity = fromBt(s.rb->getAngularVelocity());
  }
  s.rb.reset();
  s.compound.reset();
  s.actor.single = nullptr;
  s.actor.children.clear();
  s.actor.listenObject = nullptr;
  ++s.generation;
  structureDirty = true;
}

void PhysicsWorld::Impl::reattachSubtree(Transform& root) {
  std::vector<Collider*> found;
  root.gameObject().getComponentsInChildren(found, true);
  for (Collider* c : found) {
    ColliderState& s = c->physicsState();
    if (s.world != this) continue;
    Rigidbody* owner = findOwner(*c);
    if (owner == s.owner) continue;
    detachCollider(*c);
    attachCollider(*c, owner);
  }
  std::vector<Rigidbody*> rbs;
  root.gameObject().getComponentsInChildren(rbs, true);
  for (Rigidbody* b : rbs)
    if (b->physicsState().world == this) markBodyDirty(*b);
}

// --- building --------------------------------------------------------------------------------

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
  if (s.shape && !s.shapeDirty && s.builtScale == sc) return;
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
  s.shape = std::move(shape);
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyState& s) {
  if (s.rb && s.inWorld) dynamics->removeRigidBody(s.rb.get());
  s.inWorld = false;
}

namespace {

struct MassPart {
  btTransform local;   // shape frame in the body frame
  btScalar volume;
  btVector3 inertiaPerKg;  // principal, in the shape frame
};

MassPart massPartOf(const Collider& c, const btTransform& local) {
  const ColliderShape w = c.worldShape();
  MassPart p{local, 0, btVector3(0, 0, 0)};
  switch (w.kind) {
    case ColliderKind::Box: {
      const Vec3 s = w.size;
      p.volume = s.x * s.y * s.z;
      p.inertiaPerKg = btVector3(s.y * s.y + s.z * s.z, s.x * s.x + s.z * s.z, s.x * s.x + s.y * s.y) / 12;
      break;
    }
    case ColliderKind::Sphere: {
      const float r = w.radius;
      p.volume = 4.0f / 3.0f * SIMD_PI * r * r * r;
      p.inertiaPerKg = btVector3(1, 1, 1) * (0.4f * r * r);
      break;
    }
    case ColliderKind::Capsule: {
      const float r = w.radius, l = std::max(0.0f, w.height - 2 * r);
      const float vc = SIMD_PI * r * r * l, vs = 4.0f / 3.0f * SIMD_PI * r * r * r;
      p.volume = vc + vs;
      const float mc = vc / p.volume, ms = vs / p.volume;
      const float axial = mc * 0.5f * r * r + ms * 0.4f * r * r;
      const float across = mc * (r * r / 4 + l * l / 12) + ms * (0.4f * r * r + l * l / 4 + 3 * l * r / 8);
      btVector3 in(across, across, across);
      in[std::clamp(w.direction, 0, 2)] = axial;
      p.inertiaPerKg = in;
      break;
    }
    case ColliderKind::Mesh: {
      // Approximated by the hull's bounding box.
      Vec3 lo = w.vertices.empty() ? Vec3{} : w.vertices[0], hi = lo;
      for (const Vec3& v : w.vertices) {
        lo = min(lo, v);
        hi = max(hi, v);
      }
      const Vec3 s = hi - lo;
      p.volume = s.x * s.y * s.z;
      p.inertiaPerKg = btVector3(s.y * s.y + s.z * s.z, s.x * s.x + s.z * s.z, s.x * s.x + s.y * s.y) / 12;
      const Vec3 mid = (lo + hi) * 0.5f;
      p.local = local * btTransform(btQuaternion::getIdentity(), toBt(mid));
      break;
    }
  }
  p.volume = std::max(p.volume, btScalar(1e-9));
  return p;
}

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

namespace {
void setListenObject(Actor& a) {
  a.listenObject = nullptr;
  a.listen = ListenCache{};
  if (a.single && (!a.body || &a.body->gameObject() == &a.single->gameObject())) a.listenObject = &a.single->gameObject();
}
}  // namespace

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
  btScalar totalV = 0;
  btVector3 com(0, 0, 0);
  for (const MassPart& p : parts) {
    totalV += p.volume;
    com += p.local.getOrigin() * p.volume;
  }
  btMatrix3x3 tensor;
  tensor.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
  if (totalV > 0) {
    com /= totalV;
    for (const MassPart& p : parts) {
      const btScalar m = mass * p.volume / totalV;
      const btMatrix3x3 r = p.local.getBasis();
      btMatrix3x3 d;
      d.setValue(p.inertiaPerKg.x() * m, 0, 0, 0, p.inertiaPerKg.y() * m, 0, 0, 0, p.inertiaPerKg.z() * m);
      const btMatrix3x3 rot = r * d * r.transpose();
      const btVector3 o = p.local.getOrigin() - com;
      const btScalar o2 = o.length2();
      btMatrix3x3 shift;
      shift.setValue(m * (o2 - o.x() * o.x()), -m * o.x() * o.y(), -m * o.x() * o.z(), -m * o.y() * o.x(),
                     m * (o2 - o.y() * o.y()), -m * o.y() * o.z(), -m * o.z() * o.x(), -m * o.z() * o.y(),
                     m * (o2 - o.z() * o.z()));
      for (int i = 0; i < 3; ++i) tensor[i] = tensor[i] + rot[i] + shift[i];
    }
    // Off-diagonal round-off would turn a symmetric body's (arbitrary) principal frame at
    // random: clear it, and only diagonalize a tensor that really has off-diagonal terms.
    const btScalar scaleI = std::max(tensor[0][0], std::max(tensor[1][1], tensor[2][2]));
    bool offDiagonal = false;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (i != j) {
          if (std::fabs(tensor[i][j]) <= scaleI * btScalar(1e-5))
            tensor[i][j] = 0;
          else
            offDiagonal = true;
        }
    btMatrix3x3 principal;
    principal.setIdentity();
    btMatrix3x3 diag = tensor;
    if (offDiagonal) diag.diagonalize(principal, btScalar(1e-9), 32);
    s.autoInertia = {std::max(diag[0][0], btScalar(1e-9)), std::max(diag[1][1], btScalar(1e-9)),
                     std::max(diag[2][2], btScalar(1e-9))};
    btQuaternion pq;
    principal.getRotation(pq);
    s.autoInertiaRotation = fromBt(pq).normalized();
  } else {
    // No solid collider: a unit-size sphere's inertia.
    s.autoInertia = Vec3::one() * (0.1f * mass);
    s.autoInertiaRotation = Quat::identity();
  }
  s.autoCom = fromBt(com);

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
  setListenObject(s.actor);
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
  setListenObject(s.actor);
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
  aabbsStale = true;
}

void PhysicsWorld::Impl::cleanPairsOf(btCollisionObject* o) {
  if (!o || !o->getBroadphaseHandle()) return;
  broadphase->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), dispatcher.get());
}

void PhysicsWorld::Impl::cleanPairsOf(Collider& c) {
  ColliderState& s = c.physicsState();
  if (s.world != this) return;
  if (s.object && s.inWorld) cleanPairsOf(s.object.get());
  if (s.owner) {
    BodyState& b = s.owner->physicsState();
    if (b.rb && b.inWorld) cleanPairsOf(b.rb.get());
  }
}

void PhysicsWorld::Impl::cleanAllPairs() {
  for (Rigidbody* b : bodies) {
    BodyState& s = b->physicsState();
    if (s.rb && s.inWorld) cleanPairsOf(s.rb.get());
  }
  for (Collider* c : colliders) {
    ColliderState& s = c->physicsState();
    if (s.object && s.inWorld) cleanPairsOf(s.object.get());
  }
}

// --- stepping --------------------------------------------------------------------------------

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
// Where Bullet 3.24 keeps a collision object's activation state (bytes from the object's start).
// Only the hint uses it: a wrong guess costs the hint, nothing else.
constexpr size_t kBulletActivationOffset = 240;
inline void prefetchAt(const void* p, size_t offset) { __builtin_prefetch(static_cast<const char*>(p) + offset); }
inline void prefetchBodyComponent(const std::vector<Rigidbody*>& v, size_t i) {
  if (i < v.size()) __builtin_prefetch(&v[i]->pendingPushes().used);  // its line holds the state pointer too
}
inline void prefetchBodyState(const std::vector<Rigidbody*>& v, size_t i) {
  if (i < v.size()) __builtin_prefetch(&v[i]->physicsState());
}
// The Bullet body's activation state and velocities, and the transform's flags (declared last).
inline void prefetchBodyParts(const std::vector<Rigidbody*>& v, size_t i) {
  if (i >= v.size()) return;
  const BodyState& s = v[i]->physicsState();
  if (const btRigidBody* rb = s.rb.get()) {
    prefetchAt(rb, kBulletActivationOffset);
    __builtin_prefetch(&rb->getLinearVelocity());
  }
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
    if (t.movedByUser()) {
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
      if (cs.object && cs.inWorld) cs.object->setWorldTransform(rb->getWorldTransform() * s.comInv * cs.inBody);
    }
    if (!stepping) continue;
    if (s.dampingDirty) applyDamping(*b, h);
    s.activeAtStart = rb->isActive();
    if (kinematic) {
      s.preStepVelocity = fromBt(rb->getLinearVelocity());
      continue;
    }
    ForceAccumulator& pushes = b->pendingPushes();
    if (pushes.used || b->constraints()) {
      btVector3 v = rb->getLinearVelocity(), w = rb->getAngularVelocity();
      if (const uint8_t p = pushes.used) {
        // dv = (F/m + a) h + J/m + dv', dw = I^-1 (T h + L) + (alpha h + dw'), summed only over
        // the modes used since the last step (a tracker pushes with force and torque alone).
        using A = ForceAccumulator;
        const btScalar invM = rb->getInvMass();
        if (p & A::kLinear) {
          Vec3 dv = (p & A::kForce) ? pushes.force * invM : Vec3{};
          if (p & A::kAccel) dv += pushes.accel;
          dv *= h;
          if (p & A::kImpulse) dv += pushes.impulse * invM;
          if (p & A::kVelChange) dv += pushes.velChange;
          v += toBt(dv);
        }
        if (p & (A::kTorque | A::kAngImpulse)) {
          Vec3 m = (p & A::kTorque) ? pushes.torque * h : Vec3{};
          if (p & A::kAngImpulse) m += pushes.angImpulse;
          w += rb->getInvInertiaTensorWorld() * toBt(m);
        }
        if (p & (A::kAngAccel | A::kAngVelChange)) {
          Vec3 dw = (p & A::kAngAccel) ? pushes.angAccel * h : Vec3{};
          if (p & A::kAngVelChange) dw += pushes.angVelChange;
          w += toBt(dw);
        }
        pushes.clear();
        // Pushed bodies wake, and their time towards sleep starts over (activate(true) does
        // both; it is skipped when there is nothing to reset).
        if (rb->getActivationState() != ACTIVE_TAG || rb->getDeactivationTime() != 0) rb->activate(true);
        s.activeAtStart = true;
      }
      // Frozen axes hold still whatever was written to the velocity.
      v *= rb->getLinearFactor();
      w *= rb->getAngularFactor();
      rb->setLinearVelocity(v);
      rb->setAngularVelocity(w);
    }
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
    if (s.comIdentity) {
      const btTransform& T = s.rb->getWorldTransform();
      s.transform->setWorldPoseFromPhysics(fromBt(T.getOrigin()), fromBt(T.getRotation()));
    } else {
      const btTransform T = s.rb->getWorldTransform() * s.comInv;
      s.transform->setWorldPoseFromPhysics(fromBt(T.getOrigin()), fromBt(T.getRotation()));
    }
  }
}

// --- contacts and triggers ------------------------------------------------------------------

uint64_t PhysicsWorld::Impl::pairKey(const Collider& a, const Collider& b) {
  uint32_t x = static_cast<uint32_t>(a.instanceId()), y = static_cast<uint32_t>(b.instanceId());
  if (x > y) std::swap(x, y);
  return (static_cast<uint64_t>(x) << 32) | y;
}

bool PhysicsWorld::Impl::collidersInteract(const Collider& a, const Collider& b) const {
  const int la = a.gameObject().layer() & 31, lb = b.gameObject().layer() & 31;
  if (!(layerMatrix[la] & (1u << lb))) return false;
  if (a.physicsState().ignoreCount && b.physicsState().ignoreCount && ignorePairs.count(pairKey(a, b))) return false;
  return true;
}

void PhysicsWorld::Impl::refreshFlags(btCollisionObject* o, const Actor& a) {
  int f = kOurs;
  if (a.single) {
    f |= kSingle | (a.single->gameObject().layer() & kLayerMask);
    if (a.single->physicsState().ignoreCount > 0) f |= kIgnores;
  }
  if (a.kind == ActorKind::Trigger) f |= kTrigger;
  if (a.body) f |= kHasBody;
  if (a.dynamic()) f |= kDynamic;
  // Bullet reads these two fields only through the combine callbacks, which we replace.
  const PhysicMaterial m = materialOf(&a);
  o->setFriction(m.dynamicFriction);
  o->setRestitution(m.bounciness);
  f |= static_cast<int>(m.frictionCombine) << kFrictionCombineShift;
  f |= static_cast<int>(m.bounceCombine) << kBounceCombineShift;
  o->setUserIndex(f);
  o->setUserIndex2(a.body ? static_cast<int>(a.body->physicsState().order) : 0);
}

void PhysicsWorld::Impl::refreshFlagsOf(Collider& c) {
  ColliderState& s = c.physicsState();
  if (s.world != this) return;
  if (s.object && s.inWorld) refreshFlags(s.object.get(), s.actor);
  if (s.owner) {
    BodyState& b = s.owner->physicsState();
    if (b.rb) refreshFlags(b.rb.get(), b.actor);
  }
}

void PhysicsWorld::Impl::freePair(int slot) {
  PairRecord& r = pairs[static_cast<size_t>(slot)];
  if (!r.live) return;
  if (r.ra) --r.ra->physicsState().pairCount;
  if (r.rb) --r.rb->physicsState().pairCount;
  pairIndex.erase(r.key);
  r = PairRecord{};
  freePairs.push_back(slot);
}

namespace {
Vec3 velocityOf(const Collider& c) {
  const Rigidbody* b = c.physicsState().owner;
  return b ? b->physicsState().preStepVelocity : Vec3{};
}
}  // namespace

namespace {
// alive0/alive1: components known to have been alive since the cache was last reset; when the
// last component is still the one seen then and it is one of these, its id cannot have changed
// (nothing else can have taken its address), so the component itself need not be read.
bool objectListens(const GameObject& g, ListenCache& cache, uint32_t step, const Component* alive0 = nullptr,
                   const Component* alive1 = nullptr) {
  if (cache.step == step) return cache.listens;
  cache.step = step;
  const uint64_t changes = ObjectSlots::changes();
  if (cache.objectChanges == changes) return cache.listens;
  cache.objectChanges = changes;
  const auto& comps = g.components();
  const Component* back = comps.empty() ? nullptr : comps.back().get();
  if (comps.size() == cache.count && back == cache.lastSeen && back && (back == alive0 || back == alive1))
    return cache.listens;
  const int last = back ? back->instanceId() : 0;
  cache.lastSeen = back;
  if (comps.size() == cache.count && last == cache.lastId) return cache.listens;
  cache.count = comps.size();
  cache.lastId = last;
  cache.listens = false;
  for (const auto& p : comps) {
    const Component* x = p.get();
    if (dynamic_cast<const Transform*>(x) || dynamic_cast<const Collider*>(x) || dynamic_cast<const Rigidbody*>(x) ||
        dynamic_cast<const Joint*>(x) || dynamic_cast<const WheelCollider*>(x))
      continue;
    cache.listens = true;
    break;
  }
  return cache.listens;
}
}  // namespace

bool PhysicsWorld::Impl::sideListens(Collider& c) {
  ColliderState& cs = c.physicsState();
  if (objectListens(c.gameObject(), cs.listen, stepIndex)) return true;
  Rigidbody* b = cs.owner;
  return b && &b->gameObject() != &c.gameObject() && objectListens(b->gameObject(), b->physicsState().listen, stepIndex);
}

bool PhysicsWorld::Impl::objectQuiet(const btCollisionObject* o) {
  // Stamp in m_userIndex3: +step when nothing behind the object listens this step, -step when
  // something does. Bullet leaves the field alone; step 0 (at wrap) is never stamped.
  const int stamp = static_cast<int>(stepIndex & 0x7fffffffu);
  const int seen = o->getUserIndex3();
  if (stamp != 0 && seen == stamp) return true;
  if (stamp != 0 && seen == -stamp) return false;
  const Actor* a = actorOf(o);
  if (!a || o->getUserIndex() < 0 || !(o->getUserIndex() & kOurs)) return false;
  bool quiet = true;
  if (a->listenObject) {
    // The actor's body and collider stay alive while it is built (a removal rebuilds it and
    // resets the cache).
    quiet = !objectListens(*a->listenObject, const_cast<Actor*>(a)->listen, stepIndex, a->body, a->single);
  } else if (a->single) {
    quiet = !sideListens(*a->single);
  } else {
    for (Collider* c : a->children)
      if (sideListens(*c)) {
        quiet = false;
        break;
      }
  }
  if (stamp != 0) const_cast<btCollisionObject*>(o)->setUserIndex3(quiet ? stamp : -stamp);
  return quiet;
}

int PhysicsWorld::Impl::findPair(btPersistentManifold* m, Collider* ca, Collider* cb, bool trigger) {
  // The manifold remembers its last pair slot (m_companionIdA is unused by the single-threaded
  // dispatcher), which spares the hash lookup in steady state.
  const int hint = m->m_companionIdA - 1;
  if (hint >= 0 && static_cast<size_t>(hint) < pairs.size()) {
    const PairRecord& r = pairs[static_cast<size_t>(hint)];
    if (r.live && ((r.ra == ca && r.rb == cb) || (r.ra == cb && r.rb == ca))) return hint;
  }
  const uint64_t key = pairKey(*ca, *cb);
  int slot = pairIndex.find(key);
  if (slot < 0) {
    if (!freePairs.empty()) {
      slot = freePairs.back();
      freePairs.pop_back();
    } else {
      slot = static_cast<int>(pairs.size());
      pairs.emplace_back();
      // Lists bounded by the pair count grow with it, never later inside a steady step.
      if (freePairs.capacity() < pairs.capacity()) freePairs.reserve(pairs.capacity());
      if (touched.capacity() < pairs.capacity()) touched.reserve(pairs.capacity());
      if (events.capacity() < 2 * pairs.capacity()) events.reserve(2 * pairs.capacity());
    }
    PairRecord& r = pairs[static_cast<size_t>(slot)];
    const bool aFirst = ca->instanceId() < cb->instanceId();
    r.key = key;
    r.ra = aFirst ? ca : cb;
    r.rb = aFirst ? cb : ca;
    r.a = r.ra;
    r.b = r.rb;
    r.trigger = trigger;
    r.live = true;
    r.begun = false;
    r.step = 0;
    ++r.ra->physicsState().pairCount;
    ++r.rb->physicsState().pairCount;
    pairIndex.insert(key, slot);
  }
  m->m_companionIdA = slot + 1;
  return slot;
}

void PhysicsWorld::Impl::collectPairs() {
  ++stepIndex;
  touched.clear();
  rawPoints.clear();
  rawPointPair.clear();
  bool contiguous = true;
  int lastPointSlot = -1;
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (!np) continue;
    // A sleeping pair nobody tracks stays as it is (it is looked at again when it wakes).
    if (m->m_companionIdA == 0 && !m->getBody0()->isActive() && !m->getBody1()->isActive()) continue;
    // Nobody on either side can hear this pair: its points would all be passed over below
    // (decided once per object per step, so most manifolds cost only their two objects).
    if (objectQuiet(m->getBody0()) && objectQuiet(m->getBody1())) continue;
    const Actor* A = actorOf(m->getBody0());
    const Actor* B = actorOf(m->getBody1());
    if (!A || !B) continue;
    const bool trigger = A->kind == ActorKind::Trigger || B->kind == ActorKind::Trigger;
    const bool awake = m->getBody0()->isActive() || m->getBody1()->isActive();
    const btScalar limit = trigger ? btScalar(0) : btScalar(PhysicsWorld::kContactOffset);
    Collider* lastA = nullptr;
    Collider* lastB = nullptr;
    int slot = -1;
    for (int j = 0; j < np; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      if (p.getDistance() > limit) continue;
      Collider* ca = A->colliderFor(p.m_index0);
      Collider* cb = B->colliderFor(p.m_index1);
      if (!ca || !cb || ca == cb) continue;
      if (ca != lastA || cb != lastB) {
        lastA = ca;
        lastB = cb;
        // Only pairs someone listens to are tracked; a listener added later sees a begin.
        if (!sideListens(*ca) && !sideListens(*cb)) {
          if (A->single && B->single) break;  // every point is this same pair
          slot = -1;
          continue;
        }
        slot = findPair(m, ca, cb, trigger);
        PairRecord& r = pairs[static_cast<size_t>(slot)];
        if (r.step != stepIndex) {
          r.step = stepIndex;
          r.pointStart = static_cast<int>(rawPoints.size());
          r.pointCount = 0;
          r.impulseA = Vec3{};
          r.awake = false;
          r.listen = true;
          touched.push_back(slot);
        }
        r.awake = r.awake || awake;
      }
      if (slot < 0) continue;
      PairRecord& r = pairs[static_cast<size_t>(slot)];
      // Points are gathered only for pairs that will be reported this step.
      if (trigger || !r.listen || (!r.awake && r.begun)) continue;
      if (slot != lastPointSlot && r.pointCount > 0) contiguous = false;
      lastPointSlot = slot;
      // Bullet's normal on B points from B towards A: it pushes A.
      const btVector3 nA = r.ra == ca ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
      r.impulseA += fromBt(nA * p.m_appliedImpulse);
      const btVector3 mid = (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5);
      rawPoints.push_back(ContactPoint{fromBt(mid), fromBt(nA), p.getDistance(), r.ra, r.rb});
      rawPointPair.push_back(slot);
      ++r.pointCount;
    }
  }
  if (contiguous) {
    points.swap(rawPoints);
  } else {
    // Some pair's points came in pieces: group them (counting sort over the touched order).
    int offset = 0;
    for (int t : touched) {
      PairRecord& r = pairs[static_cast<size_t>(t)];
      r.pointStart = offset;
      offset += r.pointCount;
      r.pointCount = 0;
    }
    points.resize(rawPoints.size());
    for (size_t k = 0; k < rawPoints.size(); ++k) {
      PairRecord& r = pairs[static_cast<size_t>(rawPointPair[k])];
      points[static_cast<size_t>(r.pointStart + r.pointCount++)] = rawPoints[k];
    }
  }
  // Events: begin/stay in touch order, then ends in slot order.
  events.clear();
  for (int t : touched) {
    PairRecord& r = pairs[static_cast<size_t>(t)];
    PendingEvent e;
    if (!r.begun) {
      r.begun = true;
      e.type = r.trigger ? PendingEvent::TriggerEnter : PendingEvent::ContactBegin;
    } else if (r.awake || r.trigger) {
      e.type = r.trigger ? PendingEvent::TriggerStay : PendingEvent::ContactStay;
    } else {
      continue;
    }
    if (!r.listen) continue;
    e.a = r.a;
    e.b = r.b;
    e.impulseA = r.impulseA;
    e.relVelA = velocityOf(*r.ra) - velocityOf(*r.rb);
    e.pointStart = r.pointStart;
    e.pointCount = r.pointCount;
    events.push_back(e);
  }
  for (size_t k = 0; k < pairs.size(); ++k) {
    PairRecord& r = pairs[k];
    if (!r.live || r.step == stepIndex) continue;
    if (sideListens(*r.ra) || sideListens(*r.rb)) {
      PendingEvent e;
      e.type = r.trigger ? PendingEvent::TriggerExit : PendingEvent::ContactEnd;
      e.a = r.a;
      e.b = r.b;
      e.relVelA = velocityOf(*r.ra) - velocityOf(*r.rb);
      events.push_back(e);
    }
    freePair(static_cast<int>(k));
  }
}

void PhysicsWorld::Impl::endPairsOf(Collider& c) {
  if (c.physicsState().pairCount == 0) return;
  std::vector<PendingEvent> ends;
  for (size_t slot = 0; slot < pairs.size(); ++slot) {
    PairRecord& r = pairs[slot];
    if (!r.live || (r.ra != &c && r.rb != &c)) continue;
    if (!clearing && r.begun) {
      PendingEvent e;
      e.type = r.trigger ? PendingEvent::TriggerExit : PendingEvent::ContactEnd;
      e.a = r.a;
      e.b = r.b;
      ends.push_back(e);
    }
    freePair(static_cast<int>(slot));
  }
  for (const PendingEvent& e : ends) deliverEvent(e);
}

namespace {

// Calls f on every enabled component of g (index loop: handlers may add or remove components).
template <class F>
void deliverToObject(GameObject& g, Scene& scene, bool runStarts, F&& f) {
  Ref<GameObject> ref(g);
  for (size_t i = 0;; ++i) {
    GameObject* go = ref.get();
    if (!go || i >= go->components().size()) return;
    if (!go->components()[i]->isActiveAndEnabled()) continue;
    if (runStarts) {
      // Every component has had its first update before its first event.
      scene.runFirstUpdates();
      go = ref.get();
      if (!go || i >= go->components().size()) return;
    }
    Component* c = go->components()[i].get();
    if (c->isActiveAndEnabled()) f(*c);
  }
}

template <class F>
void deliverToSide(Collider& c, Scene& scene, bool runStarts, F&& f) {
  GameObject* own = &c.gameObject();
  Rigidbody* rb = c.attachedRigidbody();
  Ref<GameObject> bodyObject(rb && &rb->gameObject() != own ? &rb->gameObject() : nullptr);
  deliverToObject(*own, scene, runStarts, f);
  if (GameObject* g = bodyObject.get()) deliverToObject(*g, scene, runStarts, f);
}

}  // namespace

void PhysicsWorld::Impl::deliverEvent(const PendingEvent& e) {
  Collider* a = e.a.get();
  Collider* b = e.b.get();
  if (!a || !b) return;
  const bool ending = e.type == PendingEvent::ContactEnd || e.type == PendingEvent::TriggerExit;
  if (!ending && (a->physicsState().world != this || b->physicsState().world != this)) return;
  Scene& scene = world.scene();
  const bool runStarts = delivering;
  const Ref<Collider> ra(a), rb(b);
  switch (e.type) {
    case PendingEvent::TriggerEnter:
    case PendingEvent::TriggerStay:
    case PendingEvent::TriggerExit: {
      auto call = [&](Component& comp, Collider& other) {
        if (e.type == PendingEvent::TriggerEnter)
          comp.onTriggerEnter(other);
        else if (e.type == PendingEvent::TriggerStay)
          comp.onTriggerStay(other);
        else
          comp.onTriggerExit(other);
      };
      deliverToSide(*a, scene, runStarts, [&](Component& comp) {
        if (Collider* o = rb.get()) call(comp, *o);
      });
      a = ra.get();
      b = rb.get();
      if (!a || !b) return;
      if (!ending && (a->physicsState().world != this || b->physicsState().world != this)) return;
      deliverToSide(*b, scene, runStarts, [&](Component& comp) {
        if (Collider* o = ra.get()) call(comp, *o);
      });
      return;
    }
    default: break;
  }
  auto call = [&](Component& comp, const Contact& c) {
    if (e.type == PendingEvent::ContactBegin)
      comp.onContactBegin(c);
    else if (e.type == PendingEvent::ContactStay)
      comp.onContactStay(c);
    else
      comp.onContactEnd(c);
  };
  Contact ca;
  ca.thisCollider = a;
  ca.collider = b;
  ca.gameObject = &b->gameObject();
  ca.rigidbody = b->attachedRigidbody();
  ca.relativeVelocity = e.relVelA;
  ca.impulse = e.impulseA;
  if (e.pointCount > 0)
    ca.points = std::span<const ContactPoint>(points.data() + e.pointStart, static_cast<size_t>(e.pointCount));
  deliverToSide(*a, scene, runStarts, [&](Component& comp) {
    if (rb.get()) call(comp, ca);
  });
  a = ra.get();
  b = rb.get();
  if (!a || !b) return;
  if (!ending && (a->physicsState().world != this || b->physicsState().world != this)) return;
  Contact cb;
  cb.thisCollider = b;
  cb.collider = a;
  cb.gameObject = &a->gameObject();
  cb.rigidbody = a->attachedRigidbody();
  cb.relativeVelocity = -e.relVelA;
  cb.impulse = -e.impulseA;
  if (e.pointCount > 0) {
    flipped.resize(static_cast<size_t>(e.pointCount));
    for (int i = 0; i < e.pointCount; ++i) {
      ContactPoint p = points[static_cast<size_t>(e.pointStart + i)];
      p.normal = -p.normal;
      std::swap(p.thisCollider, p.otherCollider);
      flipped[static_cast<size_t>(i)] = p;
    }
    cb.points = std::span<const ContactPoint>(flipped.data(), flipped.size());
  }
  deliverToSide(*b, scene, runStarts, [&](Component& comp) {
    if (ra.get()) call(comp, cb);
  });
}

void PhysicsWorld::Impl::deliver() {
  delivering = true;
  for (size_t i = 0; i < events.size(); ++i) deliverEvent(events[i]);
  events.clear();
  delivering = false;
}

}  // namespace engine
