/*
 * Polls both hand controllers through ControllerDevice handles and keeps the results in the
 * component's fields. Each physics step first renews a handle that is no longer valid, then reads
 * axes and buttons into the fields, then derives the pressed flags from the axes just read. The
 * same handles carry haptic pulses the other way.
 */
#include "player/VRInput.h"

#include "engine/scene/GameObject.h"

void VRInput::TryFindControllers() {
  // The two sides are tested separately, so losing one controller never replaces the handle of the
  // one still working.
  if (!leftDevice.isValid()) leftDevice = ControllerDevice::find(world(), leftSource);
  if (!rightDevice.isValid()) rightDevice = ControllerDevice::find(world(), rightSource);
}

void VRInput::HapticFeedback(bool left, float intensity, float duration) {
  (left ? leftDevice : rightDevice).SendHapticImpulse(0, intensity, duration);
}

void VRInput::onFirstUpdate() { TryFindControllers(); }

void VRInput::onPhysicsStep() {
  // This comes before the reads so that a controller found now is already sampled in this step.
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

  // The comparison must follow the trigger reads above, or the flag would describe the previous
  // step's axis. An axis at exactly the threshold does not count as pressed.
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
  v.state("rightJoystick", rightJoystick);
  v.state("leftJoystick", leftJoystick);
  v.state("leftTrigger", leftTrigger);
  v.state("rightTrigger", rightTrigger);
  v.state("TriggerPressedL", TriggerPressedL);
  v.state("TriggerPressedR", TriggerPressedR);
  v.state("AButtonPressed", AButtonPressed);
  v.state("XButtonPressed", XButtonPressed);
  v.state("thumbstickPressedL", thumbstickPressedL);
  v.state("thumbstickPressedR", thumbstickPressedR);
  v.state("leftGrab", leftGrab);
  v.state("rightGrab", rightGrab);
  v.state("GrabPressedL", GrabPressedL);
  v.state("GrabPressedR", GrabPressedR);
  v.state("menuOpen", menuOpen);
  v.state("leftDevice", leftDevice);
  v.state("rightDevice", rightDevice);
  v.method("TryFindControllers", this, &VRInput::TryFindControllers);
}
