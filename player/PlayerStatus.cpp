/*
 * Keeps the player's health and turns it into overlay colours and, at zero, a scene reload. Hits
 * only lower health; onUpdate then draws the overlays, regenerates, clamps and tests for death, so
 * hits between two frames add up before any of them counts as fatal.
 */
#include "player/PlayerStatus.h"

#include "engine/assets/SceneManager.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <array>

// Neither clamps nor tests for death: 6000 N s on 100 health leaves -20, which the next onUpdate
// raises to 0 and passes to die().
void PlayerStatus::OnPlayerHit(float Impulse) { health -= Impulse / kImpulsePerHealth; }

void PlayerStatus::UpdateOverlay() {
  const float raw = (maxHealth - health) / maxHealth;
  // Health outside 0..maxHealth (an overkill hit this frame, or more than full) would give an
  // opacity outside [0, 1] and a negative tint: both are clamped.
  overlayAlpha = std::clamp(raw, 0.0f, 1.0f);
  // At 25 of 100 health overlayAlpha is 0.75 and the tint h is 0.25.
  const float h = std::clamp(health / maxHealth, 0.0f, 1.0f);
  const std::array<engine::MeshRenderer*, 3> overlays{bloodOverlay1.get(), bloodOverlay2.get(), darlOverlay.get()};
  if (overlays[0]) overlays[0]->material(0).color = {h, h, h, overlayAlpha};
  if (overlays[1]) {
    engine::Material& m = overlays[1]->material(0);
    m.color = {h, h, h, overlayAlpha};
    m.mainTextureScale = {1.0f, health == 0.0f ? 0.0f : 1.0f - overlayAlpha};
  }
  if (overlays[2]) overlays[2]->material(0).color = {0, 0, 0, overlayAlpha};
  // Above full health the overlays are not drawn at all.
  const bool shown = !(raw < 0.0f);
  for (engine::MeshRenderer* r : overlays)
    if (r) r->gameObject().setActive(shown);
}

void PlayerStatus::onUpdate() {
  UpdateOverlay();
  // Health at or below 0 gets no regeneration; otherwise a fatal hit could be healed before the
  // test below.
  if (health > 0.0f) health += world().time().deltaTime() * maxHealth * kRegenerationShare;
  health = health < 0.0f ? 0.0f : std::min(health, kHealthCeiling);
  if (health <= 0.0f && !loading) die();
}

void PlayerStatus::die() {
  // Set even when no reload can be started, so the parking and the error message happen only once.
  loading = true;
  engine::SceneManager* scenes = engine::SceneManager::get(world());
  if (scenes && scenes->activeSceneIndex() >= 0)
    scenes->loadScene(scenes->activeSceneIndex());
  else
    world().log().error("PlayerStatus: no active scene by build index to reload");
  transform().setPosition(kParkingPosition);
  // A kinematic body ignores gravity and forces, so the rig stays where it was parked.
  if (auto* body = gameObject().getComponent<engine::Rigidbody>()) body->setIsKinematic(true);
}

std::string PlayerStatus::checkFields() const {
  // UpdateOverlay divides by maxHealth. The negated comparison also refuses NaN.
  if (!(maxHealth > 0.0f)) return "maxHealth: must be > 0, got " + engine::formatFloat(maxHealth);
  return {};
}

void PlayerStatus::visit(engine::FieldVisitor& v) {
  v.field("health", health);
  v.field("recoveryRate", recoveryRate);
  v.state("enterdVehicle", enterdVehicle);
  v.state("isInVehicle", isInVehicle);
  v.state("inMenuTriggerZone", inMenuTriggerZone);
  v.field("overlayFadeOutSpeed", overlayFadeOutSpeed);
  v.field("bloodOverlay1", bloodOverlay1);
  v.field("bloodOverlay2", bloodOverlay2);
  v.field("darlOverlay", darlOverlay);
  v.field("maxHealth", maxHealth);
  v.state("overlayAlpha", overlayAlpha);
  v.state("loading", loading);
  v.method("UpdateOverlay", this, &PlayerStatus::UpdateOverlay);
  v.method("OnPlayerHit", this, &PlayerStatus::OnPlayerHit);
}
