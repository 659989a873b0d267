/*
 * Relays the volume's enter and exit events to the launcher in rpg, dropping them while that
 * reference is null.
 */
#include "weapons/RPGRocketTriggerZone.h"

#include "weapons/RPG.h"

void RPGRocketTriggerZone::visit(engine::FieldVisitor& v) { v.state("rpg", rpg); }

void RPGRocketTriggerZone::onTriggerEnter(engine::Collider& other) {
  if (RPG* r = rpg.get()) r->OnTubeEnter(other);
}

void RPGRocketTriggerZone::onTriggerExit(engine::Collider& other) {
  if (RPG* r = rpg.get()) r->OnTubeExit(other);
}
