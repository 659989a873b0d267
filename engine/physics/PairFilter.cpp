// Pair filter and contact materials: which overlapping pairs Bullet looks at, and how two
// materials combine. All of it runs inside Bullet's step (step 4 of PhysicsWorld::physicsStep):
// the broadphase's pair cache asks the overlap filter before it keeps a new pair (pairs that can
// never collide or trigger are not kept at all), the dispatcher asks needsCollision for every
// kept pair on every step, compound bodies ask
// childPairFilter per child pair, and the combine callbacks run per new contact point. What they
// read sits on the two collision objects Bullet already holds (refreshFlags keeps it current on
// every build, layer, ignore-pair, material and listener change), so no filter reaches into our
// components per pair.
#include "engine/physics/PhysicsInternal.h"
#include "engine/scene/GameObject.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

namespace engine {

using namespace physics_detail;

namespace physics_detail {

bool Actor::dynamic() const { return body && !body->isKinematic() && kind == ActorKind::Body; }

namespace {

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

// Child-shape filter inside compound bodies: our shapes carry their Collider as user pointer
// and their layer and ignore mark as ShapeFlags, so only the first collider's state is read
// (for its world's layer matrix) unless both colliders are named in ignore pairs.
bool childPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
  const int fa = s0->getUserIndex2(), fb = s1->getUserIndex2();
  const auto* c0 = static_cast<const Collider*>(s0->getUserPointer());
  if (!c0 || fa < 0 || fb < 0 || !(fa & fb & kShapeOurs)) return true;
  const PhysicsWorld::Impl* w = c0->physicsState().world;
  if (!w) return true;
  if (!(w->layerMatrix[fa & kShapeLayerMask] & (1u << (fb & kShapeLayerMask)))) return false;
  if (!(fa & fb & kShapeIgnores)) return true;
  const auto* c1 = static_cast<const Collider*>(s1->getUserPointer());
  return !c1 || !PhysicsWorld::Impl::ignoredPair(*c0, *c1);
}

}  // namespace

bool ZovOverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  // Bullet's own group and mask test first (kinematic and static objects skip each other).
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  const int fa = o0->getUserIndex(), fb = o1->getUserIndex();
  if (fa < 0 || fb < 0 || !(fa & fb & kOurs)) return true;
  const int ba = o0->getUserIndex2();
  if (ba && ba == o1->getUserIndex2()) return false;
  const int any = fa | fb;
  if (any & kTrigger) {
    if (!(any & kHasBody)) return false;
  } else if (!(any & kDynamic)) {
    return false;
  }
  if ((fa & fb & kSingle) && !(w_->layerMatrix[fa & kLayerMask] & (1u << (fb & kLayerMask)))) return false;
  return true;
}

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
    if ((fa & fb & kIgnores) && PhysicsWorld::Impl::ignoredPair(*actorOf(o0)->single, *actorOf(o1)->single)) return false;
  }
  // Triggers are checked even when both sides sleep, so a sleeping body stays "inside".
  return trigger || btCollisionDispatcher::needsCollision(o0, o1);
}

void installBulletCallbacks() {
  // Process-wide Bullet hooks; each falls back to Bullet's default for objects that are not ours.
  gCompoundChildShapePairCallback = &childPairFilter;
  gCompoundCompoundChildShapePairCallback = &childPairFilter;
  gCalculateCombinedFrictionCallback = &combinedFriction;
  gCalculateCombinedRestitutionCallback = &combinedRestitution;
  gContactAddedCallback = &contactAdded;
}

}  // namespace physics_detail

uint64_t PhysicsWorld::Impl::pairKey(const Collider& a, const Collider& b) {
  uint32_t x = static_cast<uint32_t>(a.instanceId()), y = static_cast<uint32_t>(b.instanceId());
  if (x > y) std::swap(x, y);
  return (static_cast<uint64_t>(x) << 32) | y;
}

bool PhysicsWorld::Impl::collidersInteract(const Collider& a, const Collider& b) const {
  const int la = a.gameObject().layer() & 31, lb = b.gameObject().layer() & 31;
  if (!(layerMatrix[la] & (1u << lb))) return false;
  return !ignoredPair(a, b);
}

bool PhysicsWorld::Impl::ignoredPair(const Collider& a, const Collider& b) {
  const std::vector<const Collider*>& v = a.physicsState().ignoredWith;
  return std::find(v.begin(), v.end(), &b) != v.end();
}

void PhysicsWorld::Impl::refreshFlags(btCollisionObject* o, const Actor& a) {
  const int oldFlags = o->getUserIndex(), oldBody = o->getUserIndex2();
  int f = kOurs;
  if (a.single) {
    f |= kSingle | (a.single->gameObject().layer() & kLayerMask);
    if (a.single->physicsState().ignoreCount > 0) f |= kIgnores;
  }
  if (a.kind == ActorKind::Trigger) f |= kTrigger;
  if (a.body) f |= kHasBody;
  if (a.dynamic()) f |= kDynamic;
  const bool heard = a.single ? sideHeard(*a.single)
                              : std::any_of(a.children.begin(), a.children.end(), [](const Collider* c) { return sideHeard(*c); });
  if (heard) f |= kHeard;
  // Bullet reads these two fields only through the combine callbacks, which we replace.
  const PhysicMaterial m = materialOf(&a);
  o->setFriction(m.dynamicFriction);
  o->setRestitution(m.bounciness);
  f |= static_cast<int>(m.frictionCombine) << kFrictionCombineShift;
  f |= static_cast<int>(m.bounceCombine) << kBounceCombineShift;
  o->setUserIndex(f);
  o->setUserIndex2(a.body ? static_cast<int>(a.body->physicsState().order) : 0);
  // The broadphase filter read the old facts when it turned pairs away: where they changed, the
  // pairs it may now accept are looked for again (objects not yet in the world get theirs on entry).
  constexpr int kBroadphaseFacts = kLayerMask | kSingle | kDynamic | kTrigger | kHasBody;
  if (oldFlags >= 0 && (oldFlags & kOurs) && (((oldFlags ^ f) & kBroadphaseFacts) || oldBody != o->getUserIndex2()))
    refindPairs(o);
}

namespace {
struct RefindPairs final : btBroadphaseAabbCallback {
  btBroadphaseProxy* self;
  btOverlappingPairCache* cache;
  bool process(const btBroadphaseProxy* p) override {
    // The cache keeps a pair once and asks the overlap filter before adding it.
    if (p != self) cache->addOverlappingPair(self, const_cast<btBroadphaseProxy*>(p));
    return true;
  }
};
}  // namespace

void PhysicsWorld::Impl::refindPairs(btCollisionObject* o) {
  btBroadphaseProxy* proxy = o ? o->getBroadphaseHandle() : nullptr;
  if (!proxy) return;
  RefindPairs cb;
  cb.self = proxy;
  cb.cache = broadphase->getOverlappingPairCache();
  broadphase->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, cb);
}

void PhysicsWorld::Impl::refindAllPairs() {
  btCollisionObjectArray& objects = dynamics->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) refindPairs(objects[i]);
}

void PhysicsWorld::Impl::refreshShapeFlags(Collider& c) {
  ColliderState& s = c.physicsState();
  if (!s.shape) return;
  int f = kShapeOurs | (c.gameObject().layer() & kShapeLayerMask);
  if (s.ignoreCount > 0) f |= kShapeIgnores;
  s.shape->setUserIndex2(f);
}

void PhysicsWorld::Impl::refreshFlagsOf(Collider& c) {
  ColliderState& s = c.physicsState();
  if (s.world != this) return;
  refreshShapeFlags(c);
  if (s.object && s.inWorld) refreshFlags(s.object.get(), s.actor);
  if (s.owner) {
    BodyState& b = s.owner->physicsState();
    if (b.rb) refreshFlags(b.rb.get(), b.actor);
  }
}

void PhysicsWorld::Impl::contactListenersChanged(GameObject& g) {
  for (const auto& comp : g.components()) {
    if (auto* c = dynamic_cast<Collider*>(comp.get())) {
      refreshFlagsOf(*c);  // its own object, and its body's
    } else if (auto* b = dynamic_cast<Rigidbody*>(comp.get()); b && b->physicsState().world == this) {
      // The body's object is a side of every collider on the body.
      BodyState& s = b->physicsState();
      if (s.rb) refreshFlags(s.rb.get(), s.actor);
      for (Collider* t : s.triggers) refreshFlagsOf(*t);
    }
  }
}

// Bullet keeps a manifold (and its solver contact) for a pair until the pair is rebuilt: filter
// changes that must apply at once drop the stale pairs here.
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

}  // namespace engine
