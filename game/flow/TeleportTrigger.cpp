/*
 * Turns the head's entering and leaving of the volume into one flag on the player status.
 */
#include "game/flow/TeleportTrigger.h"

#include "engine/physics/Collider.h"
#include "game/flow/FlowLookup.h"
#include "player/PlayerStatus.h"

void TeleportTrigger::visit(engine::FieldVisitor& v) { v.state("stats", stats); }

void TeleportTrigger::onFirstUpdate() { stats = componentOnTagged<PlayerStatus>(scene(), "Player"); }

void TeleportTrigger::onUpdate() {
  if (!stats) stats = componentOnTagged<PlayerStatus>(scene(), "Player");
}

void TeleportTrigger::onTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().compareTag("MainCamera")) return;
  if (PlayerStatus* s = stats.get()) s->SetInMenuTriggerZone(true);
}

void TeleportTrigger::onTriggerExit(engine::Collider& other) {
  // Must test the same tag as the enter handler, or a hand leaving the volume would clear the flag
  // while the head is still inside.
  if (!other.gameObject().compareTag("MainCamera")) return;
  if (PlayerStatus* s = stats.get()) s->SetInMenuTriggerZone(false);
}
