#pragma once
// GunMagazine: the cartridge record of a magazine (or of a break-action shell: 1 live, 0 spent).
// The gun it feeds takes cartridges from it when it chambers; the magazine well seats and
// ejects it and sets `taken`. Per frame the visible top cartridges follow the count: bullet2
// hides at 1 round or fewer, bullet1 at none, when `enableBullet` (a spent look) shows. Nothing
// is shown again by this component.
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <vector>

class GunMagazine final : public engine::Component {
  ZOV_COMPONENT(GunMagazine)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;

  // Takes one cartridge for the chamber: true (and one round fewer) when there was one.
  bool TakeRound();

  // --- fields, in declaration order ---
  int weaponID = 0;    // must equal the gun's weaponID for its well to accept the magazine
  int maxRoudns = 30;  // capacity, informational
  int rounds = 30;     // cartridges left
  bool taken = false;  // on a well's rail or seated (written by the well)
  engine::Ref<engine::GameObject> bullet1;       // visible top cartridge
  engine::Ref<engine::GameObject> bullet2;       // visible second cartridge
  engine::Ref<engine::GameObject> enableBullet;  // shown when empty (optional)
  std::vector<engine::Ref<engine::Collider>> ignoreColliders;  // kept off the gun while seated
};
