#pragma once
// NPCHitTarget: a body part's blunt-hit detector. On first update it finds the outermost
// CommonNPCTriggers among the ancestors of its object (the character's main object, also when
// a character is nested inside another object carrying one); on contact begin with something
// that can strike it, it reports the contact there. Without such an ancestor it ignores every
// contact.
//
// What can strike a body part: a rigid body (a thrown box, a swung weapon, a fist, the player's
// hand) that is neither a character's body (own limbs, other characters) nor the player's own
// body. Static geometry (floors, walls, pillars) and the player's body only ever meet a
// character that walks or leans into them: the impulse is the character's own momentum being
// stopped, a brush or a bump, not a blow, and counting it would cut the strength of every
// walker that grazes a corner or walks up to the player (and so tip it over).
#include "ragdoll/BodyPartHitDetector.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Rigidbody;
}  // namespace engine

class CommonNPCTriggers;

class NPCHitTarget final : public BodyPartHitDetector {
  ZOV_COMPONENT(NPCHitTarget)
 public:
  // Character bodies: contacts from this layer (own limbs, other characters) never damage.
  static constexpr int kCharacterBodyLayer = 10;

  // True when a contact with this object can be a blow (see above). `body` is the rigid body the
  // other collider belongs to, null for static geometry.
  static bool canStrike(const engine::GameObject& other, const engine::Rigidbody* body);

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onContactBegin(const engine::Contact& contact) override;

  bool isHead = false;  // marks the head; a head hit counts like any other
  engine::Ref<CommonNPCTriggers> commonNPCTriggers;  // found on first update
};
