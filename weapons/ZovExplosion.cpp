/*
 * Collects bodies through trigger events and spends the list in a single blast. The enter and exit
 * callbacks keep objectsInRange current, and onUpdate uses `filled` to tell its waiting call from
 * the one that fires.
 */
#include "weapons/ZovExplosion.h"

#include "engine/assets/Instantiate.h"
#include "engine/runtime/World.h"
#include "weapons/ExplosionBlast.h"

void ZovExplosion::visit(engine::FieldVisitor& v) {
  v.field("detornationRadius", detornationRadius);
  v.field("detornationStrength", detornationStrength);
  v.field("layerMask", layerMask);
  v.field("effectPrefab", effectPrefab);
  v.state("objectsInRange", objectsInRange);
  v.state("filled", filled);
  v.state("spawnedEffect", spawnedEffect);
}

void ZovExplosion::onTriggerEnter(engine::Collider& other) {
  collectBlastBody(objectsInRange, other, layerMask, false);
}

void ZovExplosion::onTriggerExit(engine::Collider& other) { releaseBlastBody(objectsInRange, other, layerMask); }

void ZovExplosion::onUpdate() {
  if (!filled) {
    filled = true;  // the physics step before the next frame fills the list
    return;
  }
  const engine::Vec3 centre = transform().position();
  // An effect that is already referenced is not spawned again, and a missing prefab skips only the
  // visual: the push below still happens.
  if (!spawnedEffect)
    if (engine::GameObject* prefab = effectPrefab.get())
      spawnedEffect = &engine::instantiate(*prefab, centre, transform().rotation());
  for (const engine::Ref<engine::Rigidbody>& r : objectsInRange)
    if (engine::Rigidbody* b = r.get()) applyBlast(*b, detornationStrength, centre, detornationRadius);
  // Destroying the object in the same call that pushes keeps the blast to one.
  world().destroy(&gameObject());
}
