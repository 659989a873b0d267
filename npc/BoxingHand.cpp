/*
 * Turns a fist's contact into lost player health after two walks up parent chains, first from the
 * fist to its owner, then from the struck object to a PlayerStatus.
 */
#include "npc/BoxingHand.h"

#include "engine/physics/Contact.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "npc/CommonNPCTriggers.h"
#include "player/PlayerStatus.h"

using namespace engine;

void BoxingHand::onContactBegin(const Contact& contact) {
  CommonNPCTriggers* owner = nullptr;
  // The loop runs to the root, so the outermost match wins.
  for (Transform* t = &transform(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<CommonNPCTriggers>()) owner = c;
  if (owner && !owner->alive) return;
  if (!contact.gameObject) return;
  for (Transform* t = &contact.gameObject->transform(); t; t = t->parent()) {
    if (auto* status = t->gameObject().getComponent<PlayerStatus>()) {
      status->health -= kDamage;
      return;
    }
  }
}
