#pragma once
// NPCHitTarget: a body part's blunt-hit detector. On first update it finds the outermost
// CommonNPCTriggers among the ancestors of its object (the character's main object, also when
// a character is nested inside another object carrying one); on contact begin with anything
// not on the character-body layer it reports the contact there. Without such an ancestor it
// ignores every contact.
#include "ragdoll/BodyPartHitDetector.h"
#include "engine/scene/Ref.h"

class CommonNPCTriggers;

class NPCHitTarget final : public BodyPartHitDetector {
  ZOV_COMPONENT(NPCHitTarget)
 public:
  // Character bodies: contacts from this layer (own limbs, other characters) never damage.
  static constexpr int kCharacterBodyLayer = 10;

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onContactBegin(const engine::Contact& contact) override;

  bool isHead = false;  // marks the head; a head hit counts like any other
  engine::Ref<CommonNPCTriggers> commonNPCTriggers;  // found on first update
};
