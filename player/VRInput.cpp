#include "player/VRInput.h"

#include "engine/scene/GameObject.h"

void VRInput::TryFindControllers() {
  if (!leftDevice.isValid()) leftDevice = ControllerDevice::find(world(), leftSource);
  if (!rightDevice.isValid()) rightDevice = ControllerDevice::find(world(), rightSource);
}

void VRInput::HapticFeedback(bool left, float intensity, float duration) {
  (left ? leftDevice : rightDevice).SendHapticImpulse(0, intensity, duration);
}

void VRInput::onFirstUpdate() { TryFindControllers(); }

void VRInput::onPhysicsStep() {
  if (!leftDevice.isValid() || !rightDevice.isValid()) TryFindControllers();

  rightDevice.tryGetThumbstick(rightJoystick);
  leftDevice.tryGetThumbstick(leftJoystick);
  rightDevice.tryGetTrigger(rightTrigger);
  leftDevice.tryGetTrigger(leftTrigger);
  leftDevice.tryGetMenuButton(menuOpen);
  rightDevice.tryGetPrimaryButton(AButtonPressed);
  leftDevice.tryGetPrimaryButton(XButtonPressed);
  rightDevice.tryGetThumbstickClick(thumbstickPressedR);
  leftDevice.tryGetThumbstickClick(thumbstickPressedL);

  TriggerPressedR = rightTrigger > kTriggerPressed;
  TriggerPressedL = leftTrigger > kTriggerPressed;

  rightDevice.tryGetGrip(rightGrab);
  leftDevice.tryGetGrip(leftGrab);

  GrabPressedR = rightGrab > kGrabPressed;
  GrabPressedL = leftGrab > kGrabPressed;
}

void VRInput::visit(engine::FieldVisitor& v) {
  v.field("leftSource", leftSource, {"LeftHand", "RightHand"});
  v.field("rightSource", rightSource, {"LeftHand", "RightHand"});
  v.field("rightJoystick", rightJoystick);
  v.field("leftJoystick", leftJoystick);
  v.field("leftTrigger", leftTrigger);
  v.field("rightTrigger", rightTrigger);
  v.field("TriggerPressedL", TriggerPressedL);
  v.field("TriggerPressedR", TriggerPressedR);
  v.field("AButtonPressed", AButtonPressed);
  v.field("XButtonPressed", XButtonPressed);
  v.field("thumbstickPressedL", thumbstickPressedL);
  v.field("thumbstickPressedR", thumbstickPressedR);
  v.field("leftGrab", leftGrab);
  v.field("rightGrab", rightGrab);
  v.field("GrabPressedL", GrabPressedL);
  v.field("GrabPressedR", GrabPressedR);
  v.field("menuOpen", menuOpen);
  v.field("leftDevice", leftDevice);
  v.field("rightDevice", rightDevice);
  v.method("TryFindControllers", this, &VRInput::TryFindControllers);
}
