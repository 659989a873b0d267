/*
 * Copies the pilot's controls into the AirplaneController once per frame, from either the right
 * thumbstick or the cockpit transforms. The references are looked up once, on the first update,
 * and a missing one skips whatever depends on it.
 */
#include "vehicles/AircraftInput.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

void AircraftInput::visit(engine::FieldVisitor& v) {
  v.field("UseVRInputs", UseVRInputs);
  v.field("PitchWheel", PitchWheel);
  v.field("RollWheel", RollWheel);
  v.field("ThrustLevel", ThrustLevel);
  v.state("controller", controller);
  v.state("vrInput", vrInput);
}

void AircraftInput::onFirstUpdate() {
  controller = gameObject().getComponent<AirplaneController>();
  if (engine::GameObject* data = scene().findWithTag("PlayerData")) vrInput = data->getComponent<VRInput>();
}

void AircraftInput::onUpdate() {
  AirplaneController* c = controller.get();
  if (!c) return;
  const VRInput* input = vrInput.get();
  if (UseVRInputs) {
    if (!input) return;
    c->SetPitch(input->rightJoystick.y);
    c->SetRoll(input->rightJoystick.x);
    return;
  }
  // Wrapping has to come before the scaling: a column at 350 degrees becomes -10 and gives a pitch
  // of about -0.33, not 11.7.
  if (const engine::Transform* t = PitchWheel.get()) c->SetPitch(wrapAngle(t->localEulerAngles().x) / 30.0f);
  if (const engine::Transform* t = RollWheel.get()) c->SetRoll(wrapAngle(t->localEulerAngles().z) / -15.0f);
  if (const engine::Transform* t = ThrustLevel.get())
    c->SetThrustPercent(wrapAngle(t->localEulerAngles().x) / 30.0f);
  if (input) c->SetYaw(input->rightTrigger - input->leftTrigger);
}
