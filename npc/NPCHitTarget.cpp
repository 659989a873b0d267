#include "npc/NPCHitTarget.h"

#include "engine/physics/Contact.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "npc/CommonNPCTriggers.h"

using namespace engine;

void NPCHitTarget::visit(FieldVisitor& v) {
  v.field("isHead", isHead);
  v.state("commonNPCTriggers", commonNPCTriggers);
}

void NPCHitTarget::onFirstUpdate() {
  // Walk all the way up: the last ancestor carrying one wins.
  CommonNPCTriggers* outermost = nullptr;
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<CommonNPCTriggers>()) outermost = c;
  commonNPCTriggers = outermost;
}

void NPCHitTarget::onContactBegin(const Contact& contact) {
  CommonNPCTriggers* target = commonNPCTriggers.get();
  if (!target || !contact.gameObject || contact.gameObject->layer() == kCharacterBodyLayer) return;
  target->OnNPCGotHit(contact, transform());
}
