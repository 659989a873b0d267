/*
 * Turns gun events into motion, sound and spawned objects, and returns the moving parts to rest
 * every frame. BulletShot and BulletPopped both go through kickAndEject, which places the parts at
 * an offset from the recorded rest pose; onUpdate then eases them back. onFirstUpdate has to
 * record that pose before the first event, since both the kick and the return are measured from
 * it. Impact stands apart and shares no state with the kick.
 */
#include "weapons/GunAnimation.h"

#include "engine/assets/Instantiate.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "weapons/ParticleEffectsImpact.h"

using engine::GameObject;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

void GunAnimation::visit(engine::FieldVisitor& v) {
  v.field("source", source);
  v.field("shot", shot);
  v.field("outOfAmmo", outOfAmmo);
  v.field("exitRot", exitRot);
  v.field("exitLinear", exitLinear);
  v.field("caseExit", caseExit);
  v.field("bullet", bullet);
  v.field("bullletCase", bullletCase);
  v.field("muzzleFlash", muzzleFlash);
  v.field("impactEffects", impactEffects);
  v.field("rotOffset", rotOffset);
  v.field("rotSpeed", rotSpeed);
  v.field("linearOffset", linearOffset);
  v.field("linearSpeed", linearSpeed);
  v.state("startRot", startRot);
  v.state("startPos", startPos);
  v.method("BulletShot", this, &GunAnimation::BulletShot);
  v.method("BulletPopped", this, &GunAnimation::BulletPopped);
  v.method("OutOfAmmoShot", this, &GunAnimation::OutOfAmmoShot);
}

void GunAnimation::onFirstUpdate() {
  if (Transform* r = exitRot.get()) startRot = r->localRotation();
  if (Transform* l = exitLinear.get()) startPos = l->localPosition();
}

// Each frame closes a fraction of the gap that is left, so the return starts fast and slows near
// rest. With linearSpeed 5 and a 0.02 s frame the fraction is 0.1: a 10 mm kick is 9 mm after one
// frame and 8.1 mm after two.
void GunAnimation::onUpdate() {
  const float dt = world().time().deltaTime();
  if (Transform* r = exitRot.get()) r->setLocalRotation(Quat::slerp(r->localRotation(), startRot, rotSpeed * dt));
  if (Transform* l = exitLinear.get()) {
    const Vec3 p = l->localPosition();
    l->setLocalPosition(p + (startPos - p) * (linearSpeed * dt));
  }
}

void GunAnimation::BulletShot() {
  if (GameObject* flash = muzzleFlash.get()) {
    // Off and on again: its particle systems start a fresh burst at their next update.
    flash->setActive(false);
    flash->setActive(true);
  }
  if (engine::AudioSource* s = source.get(); s && !shot.empty()) s->playOneShot(shot);
  kickAndEject(bullletCase.get());
}

void GunAnimation::BulletPopped() { kickAndEject(bullet.get()); }

void GunAnimation::OutOfAmmoShot() {
  if (engine::AudioSource* s = source.get(); s && !outOfAmmo.empty()) s->playOneShot(outOfAmmo);
}

void GunAnimation::kickAndEject(GameObject* thrown) {
  // Set from the rest pose, not the current one, so quick shots restart the kick instead of adding
  // up.
  if (Transform* r = exitRot.get()) r->setLocalRotation(startRot * Quat::euler(rotOffset));
  if (Transform* l = exitLinear.get()) l->setLocalPosition(startPos + linearOffset);
  Transform* port = caseExit.get();
  // The kick is done by now, so a missing template or port costs the ejection alone.
  if (!thrown || !port) return;
  const Quat rot = transform().rotation() * Quat::euler(-90, 0, 0);
  GameObject& copy = engine::instantiate(*thrown, port->position(), rot);
  engine::Random& rnd = world().random();
  // Drawn in this order: speed out of the port, then the scatter, then the spin.
  const float speed = rnd.range(2.0f, 3.0f);
  // All seven numbers are drawn before the body is looked up, so a copy without one advances the
  // random sequence just as far.
  const float sx = rnd.range(-1.0f, 1.0f), sy = rnd.range(-1.0f, 1.0f), sz = rnd.range(-1.0f, 1.0f);
  const float wx = rnd.range(-5.0f, 5.0f), wy = rnd.range(-5.0f, 5.0f), wz = rnd.range(-5.0f, 5.0f);
  if (auto* body = copy.getComponent<engine::Rigidbody>()) {
    body->setVelocity(port->forward() * speed + Vec3{sx, sy, sz});
    body->setAngularVelocity({wx, wy, wz});
  }
}

void GunAnimation::Impact(const engine::RaycastHit& hit) {
  ParticleEffectsImpact* effects = impactEffects.get();
  Transform* struck = hit.transform();
  if (!effects || !struck) return;
  const int layer = struck->gameObject().layer();
  if (layer == kCharacterBodyLayer) {
    if (GameObject* blood = effects->bloodPrefabs.ReturnRandom(world().random())) {
      GameObject& copy = engine::instantiate(*blood, hit.point, Quat::identity());
      world().destroy(&copy, kBloodEffectLife);
    }
    return;
  }
  int entry = -1;
  if (layer == kMetalLayer) entry = 1;
  else if (layer == kSandLayer) entry = 0;
  else if (layer == kWoodLayer) entry = 5;
  // A list too short for the entry also gives null: wood asks for entry 5, so a list of five
  // spawns nothing.
  GameObject* effect = entry >= 0 ? effects->impactPrefabs.at(entry) : nullptr;
  if (!effect) return;
  GameObject& copy = engine::instantiate(*effect, hit.point, Quat::lookRotation(hit.normal), struck);
  world().destroy(&copy, kSurfaceEffectLife);
}
