#pragma once
// MagazineSnapZone: a gun's magazine well. Lives on a trigger volume that is a direct child of
// the gun object. A compatible magazine (same weaponID as the gun, not within timeUntilReady of
// the last ejection) entering the volume hovers; the first frame its forward axis is within
// kAlignError of targetPos's it is put on a one-axis rail: parented to the gun, placed on the
// line through targetPos along its forward axis, and tied to the gun's body by a D6 joint that
// leaves only the forward axis free (and the roll about it, with notZAxis). Pushed to within
// kSeatDistance of targetPos it seats: joint and grab component gone, kinematic at targetPos,
// one click, and the gun's magizine points to it (nothing is chambered: that is the handle's
// job). Pulled more than kPullOffDistance along the rail, or out of the volume, it is let go.
// The holding hand's eject request (Gun::magDrop) drops a seated or sliding magazine with the
// gun's velocity and a fresh grab component. The fresh one gets the hand-tracker gains of the
// grab component the magazine lost when it seated: the constructor's gains are too stiff for a
// light magazine or shell, whose tracker then diverges at 90 Hz.
//
// A hovering magazine that leaves the volume is forgotten: otherwise lining it up later, far
// from the gun, would teleport it onto the rail, and the well would ignore every other magazine
// while it waits.
//
// A magazine the scene places in the seat (a GunMagazine of the gun's weaponID on a direct child
// of the gun, within kSeatDistance of targetPos) starts seated, silently: otherwise the eject
// button would find no magazine to drop and the gun's own colliders would push on it.
//
// Runs after the gun (which reads the eject button) and after a break-action barrel, which must
// see the eject request before the wells of its chambers clear it.
#include "core/PDTuning.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace engine {
class Collider;
class ConfigurableJoint;
}  // namespace engine
class Gun;
class GunMagazine;
class ZovWeaponTwoHandHelper;

class MagazineSnapZone final : public engine::Component {
  ZOV_COMPONENT(MagazineSnapZone)
 public:
  static constexpr int kExecutionOrder = 20;   // after the gun (0) and a barrel (10)
  static constexpr float kAlignError = 0.35f;  // |forward - target forward| to go on the rail
  static constexpr float kSeatDistance = 0.015f;    // m from targetPos that seats
  static constexpr float kPullOffDistance = 0.4f;   // m from targetPos that leaves the rail
  static constexpr float kEjectDrop = 0.02f;        // m an ejected magazine moves down the gun
  static constexpr int kIgnoredLayer = 2;           // colliders the well never looks at

  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return kExecutionOrder; }
  void onFirstUpdate() override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& c) override;
  void onTriggerExit(engine::Collider& c) override;

  // Ejects the magazine on the rail or seated (nothing without one).
  void DropMagazine();
  // Rail steps (internal; public for the break-action barrel and tests).
  void OnMagazineRailEnterd(GunMagazine& magazine);
  void OnMagazineRailExit();
  void WhileMagSliding();
  void OnMagazineSnapped();

  // --- fields, in declaration order ---
  engine::Ref<ZovWeaponTwoHandHelper> helper;  // the gun's; found on the parent if not set
  bool taken = false;                          // a magazine is on the rail or seated
  engine::Ref<engine::Transform> targetPos;    // seated pose; forward = rail direction
  bool notZAxis = false;                       // round shells: face the target, may roll
  bool snapped = false;                        // seated
  engine::Ref<Gun> gun;                        // fed by this well; found on the parent if not set
  engine::Ref<engine::Transform> hoveringMag;  // compatible magazine waiting to be lined up
  engine::Ref<GunMagazine> mag;                // on the rail or seated
  engine::Ref<engine::ConfigurableJoint> cJoint;  // the rail while sliding
  float justReleasedCounter = 0;               // s since the last ejection (while not seated)
  float timeUntilReady = 0.25f;                // s the well ignores magazines after an ejection
  PDTuning grabTuning;  // hand-tracker gains of the seated magazine's lost grab component

 private:
  // The magazine object a collider belongs to (its parent's GunMagazine), or null.
  GunMagazine* magazineOf(engine::Collider& c) const;
  void setIgnored(GunMagazine& m, bool ignore);
  // A scene-placed magazine in the seat, or null.
  GunMagazine* placedInSeat() const;
  // Seats the magazine on the rail (or placed in the seat); `click` plays its sound.
  void seat(bool click);
  void destroyRail();
  float distanceToTarget() const;
};
