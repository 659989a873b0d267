#pragma once
// The desktop backend: a simulated headset driven by mouse and keyboard, so the game can be
// played in the viewer without XR hardware. The mapping from input events to device state is a
// pure function (applyDesktopEvent + desktopXRState) so that it can be tested without a window;
// the viewer translates its window events into DesktopInputEvent and feeds the device.
//
// Controls (also shown on the viewer's key card):
//   mouse            look (head yaw and pitch); the hands follow the view
//   Alt + mouse      move the hands in the view plane instead of looking; 1 / 2 / 3 pick the
//                    left hand, the right hand or both for it (both at start)
//   wheel            hand reach (distance in front of the head)
//   left / right button, or G / H     left / right grip (hold to grab)
//   Q / E            left / right trigger
//   W A S D          left thumbstick (walk); Left Shift clicks it
//   arrows, or Z / C right thumbstick (turn); Right Ctrl clicks it
//   X / Y            left primary / secondary;  Space / B  right primary / secondary
//   M                menu button;  Left Ctrl  crouch;  R  reset head and hands
#include "engine/xr/XRDevice.h"

#include <array>
#include <cstdint>

namespace engine {

// The key card the viewer shows: the controls above in a few lines.
inline constexpr const char* kDesktopKeyCard =
    "Click the view to take the mouse, Esc to free it\n"
    "Mouse: look    Alt+mouse: move hands (1 left, 2 right, 3 both)    Wheel: reach\n"
    "Left/right button (or G/H): grip left/right hand\n"
    "Q / E: trigger left/right\n"
    "W A S D: walk (left stick)   Z C or arrows: turn (right stick)\n"
    "X Y: left buttons   Space B: right buttons   M: menu\n"
    "Menus: aim with the view centre (free cursor when released), left button presses\n"
    "L-Shift / R-Ctrl: stick clicks   L-Ctrl: crouch   R: reset\n"
    "F1 panels  F2 head/orbit camera  F5 pause  F6 step  F10 quit";

// Keys the desktop device knows; everything else is Other and ignored.
enum class DesktopKey : uint8_t {
  Other, W, A, S, D, Q, E, G, H, X, Y, B, M, R, Z, C, Space, LeftShift, LeftCtrl, RightCtrl,
  LeftAlt, Left, Right, Up, Down, Num1, Num2, Num3, Count
};
enum class DesktopMouseButton : uint8_t { Left, Middle, Right };

struct DesktopInputEvent {
  enum class Kind : uint8_t { KeyDown, KeyUp, MouseMotion, ButtonDown, ButtonUp, Wheel, FocusLost };
  Kind kind = Kind::KeyDown;
  DesktopKey key = DesktopKey::Other;                     // KeyDown / KeyUp
  DesktopMouseButton button = DesktopMouseButton::Left;   // ButtonDown / ButtonUp
  float dx = 0, dy = 0;  // MouseMotion: relative motion in pixels (y grows downwards)
  float wheel = 0;       // Wheel: notches, positive away from the user

  static DesktopInputEvent keyDown(DesktopKey k) { return {Kind::KeyDown, k, {}, 0, 0, 0}; }
  static DesktopInputEvent keyUp(DesktopKey k) { return {Kind::KeyUp, k, {}, 0, 0, 0}; }
  static DesktopInputEvent motion(float dx, float dy) { return {Kind::MouseMotion, {}, {}, dx, dy, 0}; }
  static DesktopInputEvent buttonDown(DesktopMouseButton b) { return {Kind::ButtonDown, {}, b, 0, 0, 0}; }
  static DesktopInputEvent buttonUp(DesktopMouseButton b) { return {Kind::ButtonUp, {}, b, 0, 0, 0}; }
  static DesktopInputEvent wheelBy(float notches) { return {Kind::Wheel, {}, {}, 0, 0, notches}; }
  static DesktopInputEvent focusLost() { return {Kind::FocusLost, {}, {}, 0, 0, 0}; }
};

// Tunables of the mapping (units in the names).
struct DesktopSettings {
  float lookDegreesPerPixel = 0.15f;
  float handMetresPerPixel = 0.002f;
  float reachMetresPerNotch = 0.05f;
  float standingHeight = 1.7f;  // head height in tracking space (m)
  float crouchDrop = 0.6f;      // head lowered by Left Ctrl (m)
  float minReach = 0.15f, maxReach = 1.0f, defaultReach = 0.45f;  // m in front of the head
  float maxHandShift = 0.5f;    // |offset| of the Alt-moved hands per axis (m)
  float maxPitch = 89.0f;       // deg
};

// The accumulated controls: what the user holds and where they pointed.
struct DesktopControls {
  std::array<bool, static_cast<size_t>(DesktopKey::Count)> keys{};
  bool mouse[3] = {false, false, false};
  float yaw = 0.0f, pitch = 0.0f;  // head, degrees (pitch positive looks down)
  float reach = 0.45f;             // m
  Vec2 handShift[2] = {};          // per hand, moved in the view plane (m): x right, y up
  bool moveHand[2] = {true, true}; // which hands Alt + mouse moves

  bool held(DesktopKey k) const { return keys[static_cast<size_t>(k)]; }
};

// Applies one event. Pure: the result depends on the controls, the event and the settings only.
void applyDesktopEvent(DesktopControls& c, const DesktopInputEvent& e, const DesktopSettings& s = {});

// The device state the controls stand for. Pure.
XRState desktopXRState(const DesktopControls& c, const DesktopSettings& s = {});

// Named axes ("Horizontal", "Vertical": W A S D; "Mouse X" is not provided) and buttons
// ("Jump": Space, "Fire1": left button, "Fire2": right button, "Submit", "Cancel"). Pure.
float desktopAxis(const DesktopControls& c, std::string_view name);
bool desktopButton(const DesktopControls& c, std::string_view name);

class DesktopXRDevice final : public XRDevice {
 public:
  explicit DesktopXRDevice(DesktopSettings s = {});

  // Feeds one input event (the viewer calls this for events not taken by its own panels).
  void handle(const DesktopInputEvent& e) { applyDesktopEvent(controls_, e, settings_); }
  const DesktopControls& controls() const { return controls_; }
  const DesktopSettings& settings() const { return settings_; }

  void update(double time) override;
  const XRState& state() const override { return state_; }
  void sendHapticImpulse(XRHand hand, float amplitude, float duration) override;
  float axis(std::string_view name) const override { return desktopAxis(controls_, name); }
  bool button(std::string_view name) const override { return desktopButton(controls_, name); }
  // The device type name the game checks for desktop play.
  std::string name() const override { return "Desktop"; }

  // Strength (0..1) of the haptic pulse running on a hand at the last update, for the viewer's
  // flash of the hand; 0 when none runs.
  float hapticLevel(XRHand hand) const;

 private:
  DesktopSettings settings_;
  DesktopControls controls_;
  XRState state_;
  double time_ = 0.0;
  float hapticAmplitude_[2] = {0, 0};
  double hapticUntil_[2] = {0, 0};
};

}  // namespace engine
