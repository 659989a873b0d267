#pragma once
// The XR device the game reads: the head pose, per hand the controller pose, trigger, grip,
// primary/secondary/menu buttons, thumbstick and its click; haptic pulses out. Poses are in
// tracking space (the frame of the rig root tagged "Player"). Besides XR, a device also
// provides named axes and buttons ("Horizontal", "Vertical", "Jump", "Fire1").
#include "engine/math/Quat.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <string>
#include <string_view>

namespace engine {

enum class XRHand { Left = 0, Right = 1 };

struct XRPose {
  Vec3 position{};
  Quat rotation{};
};

// Farthest a tracked pose may lie from the tracking origin (m). Real play spaces are a few
// metres across; a device reporting more (1e30, an overflowed filter) is broken for that sample.
inline constexpr float kMaxTrackingDistance = 1.0e4f;

// A pose the game may use: finite, within kMaxTrackingDistance of the tracking origin, and a
// rotation that is not degenerate. Readers skip other samples (the last good pose stays), as
// they do for a pose that is not valid (XRControllerState::poseValid).
inline bool usablePose(const XRPose& p) {
  const Vec3& v = p.position;
  const Quat& q = p.rotation;
  const float d2 = v.x * v.x + v.y * v.y + v.z * v.z;  // +inf or NaN when any part is
  const float q2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return d2 <= kMaxTrackingDistance * kMaxTrackingDistance && q2 > 1e-6f && q2 < 1e6f;
}

struct XRControllerState {
  XRPose pose;
  float trigger = 0.0f;  // 0..1
  float grip = 0.0f;     // 0..1
  bool primaryButton = false;
  bool secondaryButton = false;
  bool menuButton = false;
  Vec2 thumbstick{};  // each axis in [-1, 1]
  bool thumbstickClick = false;
  // Two separate facts. connected: the controller is there and its buttons and axes are live
  // (a handle to it stays valid). poseValid: its pose this frame is tracked; a controller out
  // of the cameras' view stays connected with an invalid pose, and readers keep its last pose
  // while its buttons and axes go on (a held object stays held).
  bool connected = true;
  bool poseValid = true;
};

struct XRState {
  XRPose head{{0.0f, 1.7f, 0.0f}, {}};
  bool headPoseValid = true;  // false: the head pose is not tracked this frame (the last one holds)
  XRControllerState hands[2];
  const XRControllerState& hand(XRHand h) const { return hands[static_cast<int>(h)]; }
};

class XRDevice {
 public:
  virtual ~XRDevice() = default;
  // Called at the start of every frame, before update, with that frame's real time step (s).
  virtual void frameStarted(float /*realDeltaTime*/) {}
  // Samples the device for a frame at real time `time` (seconds since start).
  virtual void update(double time) = 0;
  virtual const XRState& state() const = 0;
  // A haptic pulse on one controller: amplitude 0..1, duration in seconds.
  virtual void sendHapticImpulse(XRHand hand, float amplitude, float duration) = 0;
  // Named axes in [-1, 1] and buttons; unknown names read 0 / false.
  virtual float axis(std::string_view /*name*/) const { return 0.0f; }
  virtual bool button(std::string_view /*name*/) const { return false; }
  virtual std::string name() const = 0;
};

}  // namespace engine
