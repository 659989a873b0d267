/*
 * Arms on contact or by fuse and does all its exploding in onUpdate. The contact callback merely
 * sets a flag, and the trigger callbacks keep objectsInRange current, so the blast has its targets
 * ready when it goes off. Destruction is requested last, after the effect and the pushes have used
 * the bomb's position.
 */
#include "weapons/PlasmaBomb.h"

#include "engine/assets/Instantiate.h"
#include "engine/physics/Contact.h"
#include "engine/runtime/World.h"
#include "weapons/ExplosionBlast.h"
#include "weapons/LayerMask.h"

#include <algorithm>

void PlasmaBomb::visit(engine::FieldVisitor& v) {
  v.field("timeUntilExplode", timeUntilExplode);
  v.field("detornationRadius", detornationRadius);
  v.field("detornationStrength", detornationStrength);
  v.field("layerMask", layerMask);
  v.field("effectPrefab", effectPrefab);
  v.state("objectsInRange", objectsInRange);
  v.field("flameEffect", flameEffect);
  v.state("triggerd", triggerd);
}

void PlasmaBomb::onContactBegin(const engine::Contact& contact) {
  if (contact.gameObject && inLayerMask(layerMask, contact.gameObject->layer())) triggerd = true;
}

void PlasmaBomb::onTriggerEnter(engine::Collider& other) { collectBlastBody(objectsInRange, other, layerMask, true); }
void PlasmaBomb::onTriggerExit(engine::Collider& other) { releaseBlastBody(objectsInRange, other, layerMask); }

void PlasmaBomb::onUpdate() {
  if (gameObject().isPendingDestroy()) return;  // went off already this frame
  auto* body = gameObject().getComponent<engine::Rigidbody>();
  if (body && flameEffect) {
    const engine::Vec3 vel = body->velocity();
    // A zero velocity has no direction to look along, so the flame keeps its last rotation.
    if (vel.magnitude() > 0.0f) flameEffect->setRotation(engine::Quat::lookRotation(vel));
  }
  // At 0.02 s a frame, a 2 s fuse lasts about 100 updates.
  timeUntilExplode -= world().time().deltaTime();
  if (!(timeUntilExplode <= 0.0f || triggerd)) return;
  const engine::Vec3 centre = transform().position();
  if (engine::GameObject* prefab = effectPrefab.get()) engine::instantiate(*prefab, centre, transform().rotation());
  // A body destroyed while in range leaves an empty reference, which must go before the loop below
  // dereferences each entry.
  objectsInRange.erase(std::remove_if(objectsInRange.begin(), objectsInRange.end(),
                                      [](const engine::Ref<engine::Rigidbody>& r) { return !r; }),
                       objectsInRange.end());
  for (const engine::Ref<engine::Rigidbody>& r : objectsInRange)
    applyBlast(*r, detornationStrength, centre, detornationRadius);
  world().destroy(&gameObject());
}
