#pragma once
// VRInput: the one place where the two hand controllers are read. Once per physics step it
// samples both controllers into plain public fields (levels of that step; no press or release
// edges are kept: readers that need edges remember their own previous value) and it sends
// haptic pulses. Other components find it on the object tagged "Player" (or "PlayerData"), on
// their parent, or on their own object.
//
// It runs early in each physics step (executionOrder) so that consumers in the same step read
// that step's sample. A controller that is absent or drops out is looked up again every step;
// its fields read the neutral value (0, false) meanwhile.
#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/xr/XRDevice.h"
#include "player/ControllerDevice.h"

class VRInput final : public engine::Component {
  ZOV_COMPONENT(VRInput)
 public:
  static constexpr float kTriggerPressed = 0.2f;  // trigger axis strictly above this: pressed
  static constexpr float kGrabPressed = 0.7f;     // grip axis strictly above this: pressed
  static constexpr int kExecutionOrder = -50;

  // For each side whose handle is not valid, asks the platform for the controller at that
  // side's node and stores it; a valid side is left alone.
  void TryFindControllers();
  // A pulse on channel 0 of the left controller when `left`, else of the right one; amplitude
  // 0..1, duration in seconds. Lost when that controller is absent.
  void HapticFeedback(bool left, float intensity, float duration);

  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return kExecutionOrder; }
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // --- fields, in declaration order ---
  engine::XRHand leftSource = engine::XRHand::Left;  // designer-set to the left controller
  engine::XRHand rightSource = engine::XRHand::Right;  // designer-set to the right controller
  engine::Vec2 rightJoystick;
  engine::Vec2 leftJoystick;
  float leftTrigger = 0;  // 0..1
  float rightTrigger = 0;
  bool TriggerPressedL = false;  // leftTrigger > 0.2
  bool TriggerPressedR = false;
  bool AButtonPressed = false;  // right primary button held
  bool XButtonPressed = false;  // left primary button held
  bool thumbstickPressedL = false;
  bool thumbstickPressedR = false;
  float leftGrab = 0;  // grip axis 0..1
  float rightGrab = 0;
  bool GrabPressedL = false;  // leftGrab > 0.7
  bool GrabPressedR = false;
  bool menuOpen = false;  // left menu button held (a level, not a toggle)
  ControllerDevice leftDevice;
  ControllerDevice rightDevice;
};
