/*
 * Simulates a headset from mouse and keyboard in two pure steps: events accumulate into
 * DesktopControls, and the controls are converted into a full XRState. The device holds one set of
 * controls and rebuilds its state from them in the constructor and on each update. Events
 * therefore reach state() at the next update, while axis() and button() read the controls directly
 * and see them at once. Haptic pulses are kept as a strength and an end time per hand, measured on
 * the clock given to update.
 */
#include "engine/xr/DesktopXRDevice.h"

#include "engine/math/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr size_t idx(DesktopKey k) { return static_cast<size_t>(k); }

// Opposite keys held together cancel to 0.
float keyAxis(const DesktopControls& c, DesktopKey neg, DesktopKey pos) {
  return (c.held(pos) ? 1.0f : 0.0f) - (c.held(neg) ? 1.0f : 0.0f);
}

// Hands rest below and beside the eyes, reach metres in front (head frame, m).
constexpr float kHandSide = 0.2f;
constexpr float kHandDrop = 0.25f;

}  // namespace

void applyDesktopEvent(DesktopControls& c, const DesktopInputEvent& e, const DesktopSettings& s) {
  using K = DesktopInputEvent::Kind;
  switch (e.kind) {
    case K::KeyDown:
    case K::KeyUp: {
      // Keeps the index inside the keys array, whose size is Count.
      if (e.key == DesktopKey::Other || e.key >= DesktopKey::Count) return;
      const bool down = e.kind == K::KeyDown;
      c.keys[idx(e.key)] = down;
      // 1 leaves only the left hand moving, 2 only the right, and 3 fails both comparisons and so
      // selects both. The choice outlasts the key press.
      if (down && (e.key == DesktopKey::Num1 || e.key == DesktopKey::Num2 || e.key == DesktopKey::Num3)) {
        c.moveHand[0] = e.key != DesktopKey::Num2;
        c.moveHand[1] = e.key != DesktopKey::Num1;
      }
      if (down && e.key == DesktopKey::R) {  // reset view and hands; keys stay as held
        c.yaw = c.pitch = 0.0f;
        c.reach = s.defaultReach;
        c.handShift[0] = c.handShift[1] = {};
      }
      return;
    }
    case K::MouseMotion:
      // A NaN or infinity would stay in the accumulated angles and shifts and spoil each later
      // pose.
      if (!std::isfinite(e.dx) || !std::isfinite(e.dy)) return;
      if (c.held(DesktopKey::LeftAlt)) {
        for (int h = 0; h < 2; ++h) {
          if (!c.moveHand[h]) continue;
          Vec2& shift = c.handShift[h];
          // At 0.002 m per pixel, 100 pixels move a hand 0.2 m; the limit of 0.5 m is reached
          // after 250.
          shift.x = clamp(shift.x + e.dx * s.handMetresPerPixel, -s.maxHandShift, s.maxHandShift);
          // Subtracted because pixel y grows downwards while the shift grows upwards.
          shift.y = clamp(shift.y - e.dy * s.handMetresPerPixel, -s.maxHandShift, s.maxHandShift);
        }
      } else {
        // Yaw wraps so that turning has no end, while pitch stops short of straight up or down.
        // 200 pixels turn the head 30 degrees.
        c.yaw = repeat(c.yaw + e.dx * s.lookDegreesPerPixel, 360.0f);
        c.pitch = clamp(c.pitch + e.dy * s.lookDegreesPerPixel, -s.maxPitch, s.maxPitch);
      }
      return;
    case K::ButtonDown:
    case K::ButtonUp: {
      const size_t b = static_cast<size_t>(e.button);
      if (b < 3) c.mouse[b] = e.kind == K::ButtonDown;
      return;
    }
    case K::Wheel:
      if (!std::isfinite(e.wheel)) return;
      // One notch from the default moves the hands from 0.45 m to 0.50 m.
      c.reach = clamp(c.reach + e.wheel * s.reachMetresPerNotch, s.minReach, s.maxReach);
      return;
    case K::FocusLost:
      // The window no longer sees key-up events: release everything rather than stick.
      c.keys.fill(false);
      // View angles, reach and hand shifts are kept, so the pose does not jump when focus is lost.
      c.mouse[0] = c.mouse[1] = c.mouse[2] = false;
      return;
  }
}

XRState desktopXRState(const DesktopControls& c, const DesktopSettings& s) {
  XRState st;
  // With the defaults, crouching lowers the head from 1.7 m to 1.1 m.
  const float height = s.standingHeight - (c.held(DesktopKey::LeftCtrl) ? s.crouchDrop : 0.0f);
  st.head.position = {0.0f, height, 0.0f};
  st.head.rotation = Quat::euler(c.pitch, c.yaw, 0.0f);

  const bool grip[2] = {c.mouse[static_cast<size_t>(DesktopMouseButton::Left)] || c.held(DesktopKey::G),
                        c.mouse[static_cast<size_t>(DesktopMouseButton::Right)] || c.held(DesktopKey::H)};
  const bool trigger[2] = {c.held(DesktopKey::Q), c.held(DesktopKey::E)};
  for (int h = 0; h < 2; ++h) {
    XRControllerState& hand = st.hands[h];
    const float side = h == 0 ? -kHandSide : kHandSide;
    // Offset in the head's frame, rotated below so the hands swing with the view. An unshifted
    // right hand at default reach sits at (0.2, -0.25, 0.45).
    const Vec3 local{side + c.handShift[h].x, -kHandDrop + c.handShift[h].y, c.reach};
    hand.pose.position = st.head.position + st.head.rotation * local;
    hand.pose.rotation = st.head.rotation;
    // Keys have no travel, so grip and trigger jump between 0 and 1 and cross any threshold in
    // between at once.
    hand.grip = grip[h] ? 1.0f : 0.0f;
    hand.trigger = trigger[h] ? 1.0f : 0.0f;
    hand.connected = true;
    hand.poseValid = true;
  }
  XRControllerState& left = st.hands[0];
  XRControllerState& right = st.hands[1];
  left.thumbstick = {keyAxis(c, DesktopKey::A, DesktopKey::D), keyAxis(c, DesktopKey::S, DesktopKey::W)};
  left.thumbstickClick = c.held(DesktopKey::LeftShift);
  left.primaryButton = c.held(DesktopKey::X);
  left.secondaryButton = c.held(DesktopKey::Y);
  left.menuButton = c.held(DesktopKey::M);
  // An arrow and its Z / C counterpart held together would add up to 2, hence the clamp.
  const float turn = std::clamp(keyAxis(c, DesktopKey::Left, DesktopKey::Right) + keyAxis(c, DesktopKey::Z, DesktopKey::C), -1.0f, 1.0f);
  right.thumbstick = {turn, keyAxis(c, DesktopKey::Down, DesktopKey::Up)};
  right.thumbstickClick = c.held(DesktopKey::RightCtrl);
  right.primaryButton = c.held(DesktopKey::Space);
  right.secondaryButton = c.held(DesktopKey::B);
  // A diagonal on keys would read 1.41 on a stick whose range is the unit disc.
  for (XRControllerState* hand : {&left, &right}) {
    // W and D together give (1, 1) with length 1.41, scaled to about (0.71, 0.71). Shorter vectors
    // are left alone, so a centred stick never divides by zero.
    const float m = std::sqrt(hand->thumbstick.x * hand->thumbstick.x + hand->thumbstick.y * hand->thumbstick.y);
    if (m > 1.0f) hand->thumbstick = {hand->thumbstick.x / m, hand->thumbstick.y / m};
  }
  return st;
}

// An unknown name reads as a centred axis rather than an error.
float desktopAxis(const DesktopControls& c, std::string_view name) {
  if (name == "Horizontal") return keyAxis(c, DesktopKey::A, DesktopKey::D);
  if (name == "Vertical") return keyAxis(c, DesktopKey::S, DesktopKey::W);
  return 0.0f;
}

bool desktopButton(const DesktopControls& c, std::string_view name) {
  if (name == "Jump" || name == "Submit") return c.held(DesktopKey::Space);
  if (name == "Fire1") return c.mouse[static_cast<size_t>(DesktopMouseButton::Left)];
  if (name == "Fire2") return c.mouse[static_cast<size_t>(DesktopMouseButton::Right)];
  if (name == "Cancel") return c.held(DesktopKey::M);
  return false;
}

DesktopXRDevice::DesktopXRDevice(DesktopSettings s) : settings_(s) {
  // Set before the state is built, so state() already holds a usable pose before the first update.
  controls_.reach = settings_.defaultReach;
  state_ = desktopXRState(controls_, settings_);
}

void DesktopXRDevice::update(double time) {
  time_ = time;
  state_ = desktopXRState(controls_, settings_);
}

void DesktopXRDevice::sendHapticImpulse(XRHand hand, float amplitude, float duration) {
  const int h = static_cast<int>(hand);
  // Rejects hands outside the two-element arrays and values that would make the level or the end
  // time meaningless.
  if (h < 0 || h > 1 || !std::isfinite(amplitude) || !std::isfinite(duration)) return;
  // Short pulses still show for a few frames so the flash is visible (s).
  constexpr double kMinFlash = 0.08;
  // A new pulse replaces the one running on that hand, even if it is weaker or shorter.
  hapticAmplitude_[h] = std::clamp(amplitude, 0.0f, 1.0f);
  // Counted from the last update: a 0.01 s pulse sent at time 2.0 shows until 2.08.
  hapticUntil_[h] = time_ + std::max(static_cast<double>(duration), kMinFlash);
}

float DesktopXRDevice::hapticLevel(XRHand hand) const {
  const int h = static_cast<int>(hand);
  if (h < 0 || h > 1) return 0.0f;
  // Nothing resets the stored amplitude; a pulse ends when the clock reaches its end time.
  return time_ < hapticUntil_[h] ? hapticAmplitude_[h] : 0.0f;
}

}  // namespace engine
