#pragma once
// Gun: a firearm. A grabbable rigid body with a hand zone on its grip (`triggerZone`): while a
// hand holds that zone, that hand's trigger fires and its primary button asks the magazine well
// to eject (`magDrop`). Characters and turrets fire it through a shot request instead
// (RequestShot / RequestChamberedShot, the `spawn` flag). All firing work is per frame.
//
// Per frame:
//   1. while the grip is held, read the holding hand: trigger flag and axis, eject button into
//      magDrop; automatic: the fire-rate counter runs down and blocks until it is out;
//      semi-automatic: an axis below kRearmAxis unblocks;
//   2. a chambered cartridge arms the empty click for later (firstBulletEmpty);
//   3. with (trigger or spawn) and not blocked: unless a hand holds the charging handle, fire a
//      chambered cartridge (Shoot) or, with none, click once per empty state; then spawn is
//      cleared, a trigger pull blocks, and the counter restarts at automaticFireRate.
// A gun nobody holds keeps its last trigger state and stays blocked, so a gun dropped with the
// trigger held does not run away; a character's gun is never held, so every request fires.
//
// Shoot: GunAnimation.BulletShot; recoil -recoilFactor N along (forward - 0.2 up) at the barrel
// for one physics step (kicked back, muzzle up); one ray of kRange m from the barrel along its
// forward axis on hitLayer; on a hit the effect, then a walk from the struck body (else the
// struck collider) up its parents: the first rigid body is pushed by bulletImpulse N towards
// the struck collider's object (and its mesh fracture, if any, takes kFractureDamage at the hit
// point); the walk ends at the first character (CommonNPCTriggers.OnNPCGotShot) or at the first
// object with a PlayerStatus, which takes one OnPlayerHit(bulletImpulse). Then the next
// cartridge is chambered from the magazine (or the chamber is left empty).
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "interaction/ControllerAlignedGrip.h"
#include "npc/NPCCarriedGun.h"
#include "weapons/GunType.h"
#include "weapons/Prefabs.h"

#include <vector>

class GunAnimation;
class GunMagazine;
class VRInput;
class ZovIKZone;

class Gun final : public NPCCarriedGun, public ControllerAlignedGrip {
  ZOV_COMPONENT(Gun)
 public:
  static constexpr float kRange = 100.0f;          // m
  static constexpr float kRearmAxis = 0.2f;        // semi-automatic re-arms below this trigger axis
  static constexpr float kRecoilLift = 0.2f;       // share of the gun's up axis taken off the recoil line
  static constexpr float kFractureDamage = 10.0f;  // damage a shot does to a fracturing prop
  static constexpr float kFractureRadius = 0.1f;   // m
  static constexpr const char* kPlayerTag = "Player";

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // Fires one cartridge now (the per-frame pass calls it; nothing else does).
  void Shoot();
  // The charging handle went fully back and returned: a chambered cartridge flies out (lost)
  // and the next one is chambered from the magazine.
  void RechargingHandlePulled();
  // The carrying character let go or died: the gun drops (its fixed joint goes) and its
  // colliders come back. Only while usedByNPC.
  void UnUseNPC() override;
  // One shot at the next per-frame pass, with whatever is chambered (a turret).
  void RequestShot() { spawn = true; }
  // One shot at the next per-frame pass with a cartridge guaranteed, magazine or not (a
  // character's brain).
  void RequestChamberedShot() override {
    spawn = true;
    bulletIn = true;
  }

  // --- fields, in declaration order ---
  int weaponID = 0;         // a magazine fits a gun of the same weaponID
  GunType type = GunType::Secondary;  // holster class; files set it as "gunType"
  bool automatic = false;   // fires repeatedly while the trigger is held
  bool usedByNPC = false;   // carried by a character (cleared by UnUseNPC)
  float automaticFireRate = 0.5f;  // s between automatic shots
  float bulletImpulse = 10;  // N on the struck body; damage handed to a player status
  float recoilFactor = 10;   // N of recoil
  bool spawn = false;        // one-shot request from a non-hand source
  bool bulletIn = false;     // a cartridge is chambered
  bool firstBulletEmpty = false;  // the next dry pull clicks
  int hitLayer = -1;         // layer mask of the shot ray (bit n = layer n)
  engine::Ref<ZovIKZone> triggerZone;       // the grip's hand zone
  engine::Ref<engine::Transform> barrel;    // muzzle: origin, direction (forward) and recoil point
  Prefabs bloodPrefabs;                     // for designers; effects come from GunAnimation
  engine::Ref<GunMagazine> magizine;        // magazine feeding the gun, or none
  engine::Ref<engine::GameObject> magazineSnapZone;  // the gun's magazine well (for designers)
  float fireRateCounter = 0;  // s left before the next automatic shot
  float fTrigger = 0;         // trigger axis of the holding hand, 0..1
  bool trigger = false;       // trigger pressed on the holding hand
  bool magDrop = false;       // eject request (the holding hand's primary button)
  bool blocked = false;       // firing held off
  bool rechargeHandleGrabbed = false;  // a hand holds the charging handle: no shot, no click
  engine::Ref<VRInput> vrInput;          // on the object tagged "Player"
  engine::Ref<GunAnimation> gunAnimation;  // on the same object
  std::vector<engine::Ref<engine::GameObject>> colliders;  // off while a character carries the gun
  engine::Ref<engine::GameObject> rechargingHandle;  // the gun's charging handle (for designers)

 private:
  void readHoldingHand();
  void chamberNext();
};
