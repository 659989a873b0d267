#pragma once
// PlayerStatus: the player's health, on the rig root (tagged "Player"). Hits take health away,
// it regenerates on its own, and three overlays before the eyes (two blood layers and a
// darkening layer, mesh renderers in front of the head camera) fade in as it drops. At zero the
// active scene is reloaded once and the rig is parked out of the way, frozen.
//
// Per frame:
//   1. UpdateOverlay() with the health the previous frame left;
//   2. health above 0 regenerates by maxHealth * 0.2 per second of scaled frame time (slow
//      motion slows it; recoveryRate is shown to designers but the rate is fixed);
//   3. health is clamped into [0, 100];
//   4. health at 0 (and no reload started yet): the active scene is loaded again by its build
//      index (at the end of this frame), the rig root moves to (100, 100, 100), its body turns
//      kinematic, and `loading` is set, so later hits start no second reload.
//
// Overlay values stay inside [0, 1] whatever health holds when UpdateOverlay runs: a hit taken
// during this frame's physics steps may have pushed health far below 0 (or a designer call may
// come before the clamp), and an opacity above 1 or a negative tint is no colour at all.
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class PlayerStatus final : public engine::Component {
  ZOV_COMPONENT(PlayerStatus)
 public:
  static constexpr float kImpulsePerHealth = 50.0f;   // N s of bullet impulse per health point
  static constexpr float kRegenerationShare = 0.2f;   // of maxHealth per second
  static constexpr float kHealthCeiling = 100.0f;     // the clamp's upper bound
  static constexpr engine::Vec3 kParkingPosition{100, 100, 100};  // m, world

  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;
  std::string checkFields() const override;

  // A shot reached the rig: health -= Impulse / 50 (Impulse in N s; 500 takes 10 health).
  void OnPlayerHit(float Impulse);
  // Recomputes the overlays from the current health (also run every frame).
  void UpdateOverlay();
  // The head entered (true) or left (false) a menu trigger zone (the zone's trigger calls it).
  void SetInMenuTriggerZone(bool inside) { inMenuTriggerZone = inside; }

  // --- fields ---
  float health = 100;                 // kept within 0..100 by the per-frame clamp
  float recoveryRate = 0.2f;          // designer-visible only (see step 2)
  bool enterdVehicle = false;         // vehicle flag, read by nothing
  bool isInVehicle = false;           // vehicle flag, read by nothing
  bool inMenuTriggerZone = false;     // the head is inside a teleport/menu trigger zone
  float overlayFadeOutSpeed = 0.25f;  // designer-visible only
  engine::Ref<engine::MeshRenderer> bloodOverlay1;
  engine::Ref<engine::MeshRenderer> bloodOverlay2;  // its texture's height shrinks as health drops
  engine::Ref<engine::MeshRenderer> darlOverlay;    // darkening
  float maxHealth = 100;              // full health
  float overlayAlpha = 0;             // overlay opacity of the last UpdateOverlay, 0..1
  bool loading = false;               // the reload after death has been started

 private:
  void die();
};
