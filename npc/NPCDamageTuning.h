#pragma once
// NPCDamageTuning: how much a shot or a counted hit costs a character, and how a hit weakens it.
#include "engine/scene/FieldVisitor.h"

struct NPCDamageTuning {
  // Health a knife wound costs (fixed, not tuned).
  static constexpr float kDamagePerKnife = 50;

  void visit(engine::FieldVisitor& v) {
    // Shot Properties
    v.field("damagePerGunShot", damagePerGunShot);
    // Hit Properties
    v.field("minImpulseOnCollision", minImpulseOnCollision);
    v.field("strengthOnHit", strengthOnHit);
    v.field("damagePerHit", damagePerHit);
    v.field("hitRecoverySpeed", hitRecoverySpeed);
  }

  float damagePerGunShot = 20;      // health per shot
  float minImpulseOnCollision = 10; // N s: contact impulse above which a collision is a hit
  float strengthOnHit = 0.5f;       // [0, 1]: strength right after a hit
  float damagePerHit = 10;          // health per counted hit
  float hitRecoverySpeed = 0.5f;    // strength regained per second, up to 1
};
