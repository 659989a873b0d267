/*
 * Turns one trigger pull into one arrow. While the bow is held, UpdateController sets the fire
 * request from the axis. onUpdate then spends the request and sets Blocked, even if there is no
 * prefab to spawn.
 */
#include "weapons/CrossBow.h"

#include "engine/assets/Instantiate.h"
#include "engine/runtime/World.h"

void CrossBow::visit(engine::FieldVisitor& v) {
  v.state("Trigger", Trigger);
  v.field("ArrowPrefab", ArrowPrefab);
  v.state("grab", grab);
  v.state("device", device);
  v.state("fTrigger", fTrigger);
  v.state("Blocked", Blocked);
}

void CrossBow::onFirstUpdate() { grab = gameObject().getComponent<XRGrabInteractable>(); }

void CrossBow::UpdateController() {
  if (!device.isValid()) device = ControllerDevice::find(world(), engine::XRHand::Right);
  if (!device.isValid()) return;
  device.tryGetTrigger(fTrigger);
  // Axis 0.3 fires, staying at 0.3 is blocked, 0.05 re-arms and the next 0.3 fires; exactly
  // kFireAxis does neither.
  Trigger = fTrigger > kFireAxis && !Blocked;
  if (fTrigger < kFireAxis) Blocked = false;
}

void CrossBow::onUpdate() {
  if (grab && grab->isSelected) UpdateController();
  if (!Trigger) return;
  if (engine::GameObject* prefab = ArrowPrefab.get())
    engine::instantiate(*prefab, transform().position(), engine::Quat::lookRotation(transform().forward()));
  Trigger = false;
  Blocked = true;
}
