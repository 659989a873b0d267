/*
 * Gives checked access to one hand controller. The lookup records the world, the device and the
 * hand; after that each read and each pulse goes through state(), which asks the world for its
 * device again and yields null unless it is the recorded one and the controller is connected. No
 * reading is cached, so values are as current as the device's state.
 */
#include "player/ControllerDevice.h"

#include "engine/runtime/World.h"
#include "engine/xr/XRSystem.h"

using engine::XRHand;

ControllerDevice ControllerDevice::find(engine::World& w, XRHand node) {
  ControllerDevice d;
  // Set before the checks, so even a failed lookup reports which hand it was for.
  d.node_ = node;
  engine::XRDevice* dev = engine::XRSystem::device(w);
  if (!dev || !dev->state().hand(node).connected) return d;
  d.world_ = &w;
  d.device_ = dev;
  d.acquiredAtStep_ = w.time().physicsStepCount();
  return d;
}

// The recorded pointer is only compared, since its device may be gone; reading goes through the
// pointer the world returns now. Nothing is latched: if the controller reconnects on the same
// device, this handle reads again.
const engine::XRControllerState* ControllerDevice::state() const {
  if (!world_ || !device_) return nullptr;
  const engine::XRDevice* current = engine::XRSystem::device(*world_);
  if (current != device_) return nullptr;  // the world's device was replaced: this one is gone
  const engine::XRControllerState& s = current->state().hand(node_);
  return s.connected ? &s : nullptr;
}

bool ControllerDevice::isValid() const { return state() != nullptr; }

// out is written on failure too, so a caller that ignores the result gets 0 rather than a stale
// value. The other reads keep the same rule.
bool ControllerDevice::tryGetTrigger(float& out) const {
  const engine::XRControllerState* s = state();
  out = s ? s->trigger : 0.0f;
  return s != nullptr;
}

bool ControllerDevice::tryGetGrip(float& out) const {
  const engine::XRControllerState* s = state();
  out = s ? s->grip : 0.0f;
  return s != nullptr;
}

bool ControllerDevice::tryGetPrimaryButton(bool& out) const {
  const engine::XRControllerState* s = state();
  out = s && s->primaryButton;
  return s != nullptr;
}

bool ControllerDevice::tryGetMenuButton(bool& out) const {
  const engine::XRControllerState* s = state();
  out = s && s->menuButton;
  return s != nullptr;
}

bool ControllerDevice::tryGetThumbstick(engine::Vec2& out) const {
  const engine::XRControllerState* s = state();
  out = s ? s->thumbstick : engine::Vec2{};
  return s != nullptr;
}

bool ControllerDevice::tryGetThumbstickClick(bool& out) const {
  const engine::XRControllerState* s = state();
  out = s && s->thumbstickClick;
  return s != nullptr;
}

void ControllerDevice::SendHapticImpulse(int channel, float amplitude, float duration) const {
  if (channel != 0 || !state()) return;
  // state() proved device_ is the world's live device.
  engine::XRSystem::device(*world_)->sendHapticImpulse(node_, amplitude, duration);
}

void ControllerDevice::visit(engine::FieldVisitor& v) { v.field("node", node_, {"LeftHand", "RightHand"}); }
