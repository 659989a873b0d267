/*
 * Pins the object where it stood on the first update, turns it towards the tagged target and
 * requests a shot from the Gun beside it about every FireRate seconds.
 */
#include "weapons/AutoGun.h"

#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "weapons/Gun.h"

void AutoGun::visit(engine::FieldVisitor& v) {
  v.field("Active", Active);
  v.state("StartPos", StartPos);
  v.field("FireRate", FireRate);
  v.state("Counter", Counter);
  v.state("ZombieHead", ZombieHead);
}

void AutoGun::onFirstUpdate() { StartPos = transform().position(); }

void AutoGun::onUpdate() {
  ZombieHead = scene().findWithTag(kTargetTag);
  if (engine::GameObject* target = ZombieHead.get()) {
    transform().lookAt(target->transform().position());
    // Counter also grows while there is no target, so a newly found one can be shot at
    // immediately.
    if (FireRate <= Counter) {
      if (Gun* gun = gameObject().getComponent<Gun>()) gun->RequestShot();
      Counter = 0;
    }
  }
  // Undoes any drift since the last frame, such as a push from physics.
  transform().setPosition(StartPos);
  if (auto* body = gameObject().getComponent<engine::Rigidbody>(); body && !body->isKinematic()) {
    body->setVelocity({});
    body->setAngularVelocity({});
  }
  Counter += world().time().deltaTime();
}
