#pragma once
// RechargeBarrel: the hinged barrel of a break-action gun with two chambers, each a
// MagazineSnapZone whose "magazines" are single shells (GunMagazine rounds 1 live, 0 spent).
// The eject request (Gun::magDrop) opens the barrel: the hinge may swing 0..90 degrees, both
// shells fly out, and nothing is chambered while it is open. Swung back within kShutAngle of
// shut, no sooner than kRelockDelay after opening, it locks: the hinge is held, one click, and
// the live shells in the chambers are counted into virtualMag (the gun's feeding magazine while
// shut), the first of them chambered. At scene start a shut barrel locks on its second frame.
//
// Rounds are conserved across opening: what the gun still holds (chambered plus virtualMag) is
// the live shells that were not fired, and chamber 1 fires before chamber 2, so the shells left
// live are the last of the live ones in firing order; spent shells stay spent. A barrel opened
// again before it locked leaves its (new) shells as they are.
//
// Runs after the gun and before the wells of its chambers, so it sees the eject request first
// and the wells never eject on their own.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class HingeJoint;
}
class Gun;
class GunMagazine;
class MagazineSnapZone;

class RechargeBarrel final : public engine::Component {
  ZOV_COMPONENT(RechargeBarrel)
 public:
  static constexpr int kExecutionOrder = 10;     // after the gun (0), before the wells (20)
  static constexpr float kOpenAngle = 90;        // degrees the open barrel may swing
  static constexpr float kShutAngle = 5;         // degrees from shut that lock
  static constexpr float kRelockDelay = 1;       // s after opening before it may lock
  static constexpr float kCounterFloor = -1;     // s; the counter runs down to this

  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return kExecutionOrder; }
  void onFirstUpdate() override;
  void onUpdate() override;

  void OnBarrelOpend();
  void FixBarrel();

  // --- fields, in declaration order ---
  engine::Ref<Gun> gun;
  engine::Ref<GunMagazine> virtualMag;  // live shells not yet chambered, while shut; made if not set
  engine::Ref<MagazineSnapZone> snapZone1;  // fires first
  engine::Ref<MagazineSnapZone> snapZone2;
  bool snapped = false;  // shut and locked
  engine::Ref<engine::HingeJoint> hJoint;  // on this object
  float counter = 0;     // s left before the barrel may lock again

 private:
  // Marks the shells that were fired spent, given how many rounds the gun still holds.
  void recountShells(int live);
};
