/*
 * Decides which bodies a blast reaches and how hard each is pushed. collectBlastBody and
 * releaseBlastBody maintain a list owned by the caller, filtering by the collider's layer and
 * counting enabled bodies only. applyBlast pushes one body with the vector that blastForce
 * computes.
 */
#include "weapons/ExplosionBlast.h"

#include "engine/scene/GameObject.h"
#include "weapons/LayerMask.h"

#include <algorithm>

using engine::Rigidbody;
using engine::Vec3;

Vec3 blastForce(float strength, const Vec3& centre, float radius, const Vec3& com) {
  if (!(radius > 0.0f)) return {};
  const Vec3 d = com - centre;
  const float dist = d.magnitude();
  if (dist >= radius) return {};
  // At almost no distance the division could hit zero, so a fixed direction takes over.
  const Vec3 dir = dist > 1e-6f ? d / dist : Vec3::up();
  // Strength 100 and radius 4 at distance 1 give 100 * (1 - 0.25) = 75.
  return dir * (strength * (1.0f - dist / radius));
}

void applyBlast(Rigidbody& body, float strength, const Vec3& centre, float radius) {
  const Vec3 f = blastForce(strength, centre, radius, body.worldCenterOfMass());
  // A body out of range is not woken, so a sleeping one is left asleep.
  if (f.x != 0.0f || f.y != 0.0f || f.z != 0.0f) {
    body.addForce(f, engine::ForceMode::Force);
    body.wakeUp();
  }
}

namespace {
Rigidbody* enabledBodyOn(engine::GameObject& g) {
  Rigidbody* b = g.getComponent<Rigidbody>();
  return b && b->enabled() ? b : nullptr;
}
}  // namespace

// A disabled body does not end the walk; an enabled one higher up can still be found.
Rigidbody* blastBodyOf(engine::Collider& c) {
  for (engine::Transform* t = &c.transform(); t; t = t->parent())
    if (Rigidbody* b = enabledBodyOn(t->gameObject())) return b;
  return nullptr;
}

void collectBlastBody(std::vector<engine::Ref<Rigidbody>>& list, engine::Collider& c, int layerMask,
                      bool kinematicToo) {
  if (!inLayerMask(layerMask, c.gameObject().layer())) return;
  Rigidbody* b = blastBodyOf(c);
  if (!b || (!kinematicToo && b->isKinematic())) return;
  // Several colliders can lead to the same body; a second entry would have it pushed twice by a
  // loop over the list.
  if (std::any_of(list.begin(), list.end(), [b](const engine::Ref<Rigidbody>& r) { return r.get() == b; })) return;
  list.emplace_back(b);
}

void releaseBlastBody(std::vector<engine::Ref<Rigidbody>>& list, engine::Collider& c, int layerMask) {
  if (!inLayerMask(layerMask, c.gameObject().layer())) return;
  Rigidbody* b = enabledBodyOn(c.gameObject());
  if (!b) return;
  list.erase(std::remove_if(list.begin(), list.end(), [b](const engine::Ref<Rigidbody>& r) { return r.get() == b; }),
             list.end());
}
