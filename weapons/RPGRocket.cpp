/*
 * Carries a rocket from launch to explosion. OnLunch sets the flag that both the per-frame push
 * and the contact handler test, so a rocket that was not launched ignores its contacts.
 */
#include "weapons/RPGRocket.h"

#include "engine/assets/Instantiate.h"
#include "engine/runtime/World.h"

void RPGRocket::visit(engine::FieldVisitor& v) {
  v.field("ignoreRocketColliders", ignoreRocketColliders);
  v.state("lunched", lunched);
  v.field("startVelocity", startVelocity);
  v.field("lunchForce", lunchForce);
  v.state("exploded", exploded);
  v.field("explosionEffectPrefab", explosionEffectPrefab);
  v.field("lunchEffect", lunchEffect);
  v.state("rigid", rigid);
  v.method("OnLunch", this, &RPGRocket::OnLunch);
}

void RPGRocket::onFirstUpdate() { rigid = gameObject().getComponent<engine::Rigidbody>(); }

void RPGRocket::OnLunch() {
  // Without a body the start velocity is skipped, but the rocket is still armed and explodes on
  // its next contact.
  if (engine::Rigidbody* b = rigid.get()) b->setVelocity(transform().forward() * startVelocity);
  lunched = true;
}

void RPGRocket::onUpdate() {
  if (lunched) WhileLunch();
}

void RPGRocket::WhileLunch() {
  engine::Rigidbody* b = rigid.get();
  if (!b) return;
  b->addForce(transform().forward() * lunchForce, engine::ForceMode::Force);
  // Along the flight; at rest there is no direction, and the rocket keeps its own.
  const engine::Vec3 v = b->velocity();
  if (v.magnitude() > 1e-4f) transform().setRotation(engine::Quat::lookRotation(v));
}

void RPGRocket::onContactBegin(const engine::Contact&) {
  if (lunched) OnExplode();
}

void RPGRocket::OnExplode() {
  // More than one contact may begin before the object is gone; the flag lets only the first spawn
  // the effect.
  if (exploded) return;
  if (engine::GameObject* prefab = explosionEffectPrefab.get())
    engine::instantiate(*prefab, transform().position(), transform().rotation());
  world().destroy(&gameObject());
  exploded = true;
}
