/*
 * Counts cartridges down on request and, each frame, hides the visible ones the count no longer
 * covers.
 */
#include "weapons/GunMagazine.h"

void GunMagazine::visit(engine::FieldVisitor& v) {
  v.field("weaponID", weaponID);
  v.field("maxRoudns", maxRoudns);
  v.field("rounds", rounds);
  v.state("taken", taken);
  v.field("bullet1", bullet1);
  v.field("bullet2", bullet2);
  v.field("enableBullet", enableBullet);
  v.field("ignoreColliders", ignoreColliders);
}

bool GunMagazine::TakeRound() {
  if (rounds <= 0) return false;
  --rounds;
  return true;
}

void GunMagazine::onUpdate() {
  if (rounds > 1) return;
  if (engine::GameObject* b = bullet2.get()) b->setActive(false);
  // A count that falls from 2 to 0 between frames passes both tests, so one update hides both
  // cartridges.
  if (rounds > 0) return;
  if (engine::GameObject* b = bullet1.get()) b->setActive(false);
  if (engine::GameObject* e = enableBullet.get()) e->setActive(true);
}
