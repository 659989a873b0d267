/*
 * Finds the damage receiver once, then filters each new contact and hands on those that can be
 * blows. Strength is not judged here; the impulse thresholds belong to
 * CommonNPCTriggers::OnNPCGotHit.
 */
#include "npc/NPCHitTarget.h"

#include "engine/physics/Contact.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "npc/CommonNPCTriggers.h"
#include "player/PlayerLayers.h"

using namespace engine;

void NPCHitTarget::visit(FieldVisitor& v) {
  v.field("isHead", isHead);
  v.state("commonNPCTriggers", commonNPCTriggers);
}

void NPCHitTarget::onFirstUpdate() {
  // Walk all the way up: the last ancestor carrying one wins.
  CommonNPCTriggers* outermost = nullptr;
  // Starts at the parent, so a component on the body part itself is not considered. The result is
  // stored, and a later change of parents does not update it.
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<CommonNPCTriggers>()) outermost = c;
  commonNPCTriggers = outermost;
}

bool NPCHitTarget::canStrike(const GameObject& other, const Rigidbody* body) {
  return body && other.layer() != kCharacterBodyLayer && other.layer() != kPlayerBodyLayer;
}

void NPCHitTarget::onContactBegin(const Contact& contact) {
  CommonNPCTriggers* target = commonNPCTriggers.get();
  if (!target || !contact.gameObject || !canStrike(*contact.gameObject, contact.rigidbody)) return;
  // Passing this part's own transform makes the hit sound attach to the struck limb, not to the
  // main object.
  target->OnNPCGotHit(contact, transform());
}
