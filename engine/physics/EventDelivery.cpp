// Event delivery (the end of step 7 of PhysicsWorld::physicsStep, and removals while touching):
// calls the contact and trigger hooks of the enabled components on both sides (the collider's
// object and, when different, its body's object), running pending first updates first. Handlers
// may destroy or disable anything; each call re-checks what is still alive.
#include "engine/physics/PhysicsInternal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/runtime/World.h"

#include <span>

namespace engine {

using namespace physics_detail;

namespace {

// Calls f on every enabled contact listener of g, in component order; the others have no hook
// to call. Index loop over the live list: handlers may add or remove components.
template <class F>
void deliverToObject(GameObject& g, Scene& scene, bool runStarts, F&& f) {
  Ref<GameObject> ref(g);
  for (size_t i = 0;; ++i) {
    GameObject* go = ref.get();
    if (!go || i >= go->contactListeners().size()) return;
    if (!go->contactListeners()[i]->isActiveAndEnabled()) continue;
    if (runStarts) {
      // Every component has had its first update before its first event.
      scene.runFirstUpdates();
      go = ref.get();
      if (!go || i >= go->contactListeners().size()) return;
    }
    Component* c = go->contactListeners()[i];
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
  // No event has more points than the step recorded: sized once here, the second side's copy
  // never grows inside a handler's frame (its high-water mark follows the points buffer's).
  if (flipped.capacity() < points.size()) flipped.reserve(points.capacity());
  for (size_t i = 0; i < events.size(); ++i) deliverEvent(events[i]);
  events.clear();
  delivering = false;
}

}  // namespace engine
