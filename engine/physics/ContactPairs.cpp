// Contact-pair tracking (step 7 of PhysicsWorld::physicsStep, after the write-back and the joint
// breaks): walks Bullet's manifolds, keeps one record per touching collider pair that someone
// listens to, gathers its points and impulse, and queues begin/stay/end and enter/stay/exit
// events for EventDelivery.cpp. Also ends the pairs of a collider that is removed while
// touching (endPairsOf), from inside that change.
#include "engine/physics/PhysicsInternal.h"
#include "engine/scene/GameObject.h"

#include <algorithm>

namespace engine {

using namespace physics_detail;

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
// Nothing behind this collision object can hear its contacts (kHeard, kept by refreshFlags).
// Objects that are not ours are never skipped here.
bool unheard(const btCollisionObject* o) {
  const int f = o->getUserIndex();
  return f >= 0 && (f & kOurs) && !(f & kHeard);
}
}  // namespace

bool physics_detail::sideHeard(const Collider& c) {
  if (c.gameObject().hasContactListeners()) return true;
  const Rigidbody* b = c.physicsState().owner;
  return b && b->gameObject().hasContactListeners();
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
    // (one bit on each of the two objects, so most manifolds cost only those).
    if (unheard(m->getBody0()) && unheard(m->getBody1())) continue;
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
        if (!sideHeard(*ca) && !sideHeard(*cb)) {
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
          touched.push_back(slot);
        }
        r.awake = r.awake || awake;
      }
      if (slot < 0) continue;
      PairRecord& r = pairs[static_cast<size_t>(slot)];
      // Points are gathered only for pairs that will be reported this step.
      if (trigger || (!r.awake && r.begun)) continue;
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
    if (sideHeard(*r.ra) || sideHeard(*r.rb)) {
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

}  // namespace engine
