// Registration: which components the world knows and which body each collider belongs to
// (the nearest Rigidbody at or above it). Called from the components' enable/disable and from
// the scene listener hooks, never from inside the step; every change only marks what must be
// rebuilt, and step 1 of PhysicsWorld::physicsStep (flush, in BodyBuilding.cpp) builds it.
#include "engine/physics/PhysicsInternal.h"
#include "engine/scene/GameObject.h"

#include <algorithm>

namespace engine {

using namespace physics_detail;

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


}  // namespace engine
