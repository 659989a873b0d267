#pragma once
// ControllerDevice: a handle to one hand controller of the world's XR device, the only way game
// code reads a controller or pulses it. A handle is valid while the device it was found on is
// still the world's device and the controller is connected; a controller that drops out makes
// the handle invalid, and the owner looks it up again (find) when it wants it back. A connected
// controller whose pose is lost for a while (out of the cameras' view) keeps a valid handle:
// its buttons and axes read on.
//
// Reads through an invalid handle fail: they return false and store the neutral value (0, false,
// a zero vector). Haptic pulses through an invalid handle are lost silently.
#include "engine/math/Vec2.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/xr/XRDevice.h"

#include <cstdint>

namespace engine {
class World;
}

class ControllerDevice {
 public:
  ControllerDevice() = default;

  // The controller at `node` of w's XR device; an invalid handle when w has no device or the
  // controller is not connected right now.
  static ControllerDevice find(engine::World& w, engine::XRHand node);

  bool isValid() const;
  engine::XRHand node() const { return node_; }
  // Physics step count of the world when this handle was found (0 for a handle never found).
  uint64_t acquiredAtStep() const { return acquiredAtStep_; }

  bool tryGetTrigger(float& out) const;  // 0..1
  bool tryGetGrip(float& out) const;     // 0..1
  bool tryGetPrimaryButton(bool& out) const;
  bool tryGetMenuButton(bool& out) const;
  bool tryGetThumbstick(engine::Vec2& out) const;  // each axis in [-1, 1]
  bool tryGetThumbstickClick(bool& out) const;

  // Amplitude 0..1, duration in seconds. Controllers have one haptic channel (0); pulses on
  // other channels, and pulses through an invalid handle, are lost.
  void SendHapticImpulse(int channel, float amplitude, float duration) const;

  // Same controller of the same device (or both never found).
  bool operator==(const ControllerDevice& o) const { return device_ == o.device_ && node_ == o.node_ && world_ == o.world_; }

  // Shows the node in inspectors and dumps; a loaded or cloned handle is never valid until found.
  void visit(engine::FieldVisitor& v);

 private:
  const engine::XRControllerState* state() const;  // null when invalid

  engine::World* world_ = nullptr;
  // Identity of the device the handle was found on; compared with the world's current device,
  // never dereferenced unless they match.
  const engine::XRDevice* device_ = nullptr;
  engine::XRHand node_ = engine::XRHand::Left;
  uint64_t acquiredAtStep_ = 0;
};
