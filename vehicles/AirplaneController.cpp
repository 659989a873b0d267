/*
 * Passes the stored pilot inputs on once per physics step: deflections to the control surfaces,
 * throttle to AircraftPhysics and torques to the wheels. The setters only store, so when several
 * frames fall between two steps the last values count.
 */
#include "vehicles/AirplaneController.h"

#include "engine/scene/GameObject.h"

void AirplaneController::visit(engine::FieldVisitor& v) {
  v.field("controlSurfaces", controlSurfaces);
  v.field("wheels", wheels);
  v.field("rollControlSensitivity", rollControlSensitivity);
  v.field("pitchControlSensitivity", pitchControlSensitivity);
  v.field("yawControlSensitivity", yawControlSensitivity);
  v.state("Pitch", Pitch);
  v.state("Yaw", Yaw);
  v.state("Roll", Roll);
  v.field("Flap", Flap);
  v.state("thrustPercent", thrustPercent);
  v.field("brakesTorque", brakesTorque);
  v.state("aircraftPhysics", aircraftPhysics);
  v.state("rb", rb);
}

void AirplaneController::onFirstUpdate() {
  aircraftPhysics = gameObject().getComponent<AircraftPhysics>();
  rb = gameObject().getComponent<engine::Rigidbody>();
}

void AirplaneController::SetControlSurfecesAngles(float pitch, float roll, float yaw, float /*flap*/) {
  for (const engine::Ref<AeroSurface>& ref : controlSurfaces) {
    AeroSurface* s = ref.get();
    if (!s || !s->IsControlSurface) continue;
    // Stays 0 for an input type outside the four cases, which sets that surface to neutral.
    float d = 0;
    switch (s->InputType) {
      case ControlInputType::Pitch: d = pitchControlSensitivity * pitch; break;
      case ControlInputType::Yaw: d = yawControlSensitivity * yaw; break;
      case ControlInputType::Roll: d = rollControlSensitivity * roll; break;
      case ControlInputType::Flap: d = Flap; break;
    }
    // The multiplier lets surfaces of one type answer differently: at sensitivity 0.2 and roll 1,
    // multipliers 1 and -1 give +0.2 and -0.2 rad, an opposed pair.
    s->SetFlapAngle(d * s->InputMultiplyer);
  }
}

void AirplaneController::onPhysicsStep() {
  SetControlSurfecesAngles(Pitch, Roll, Yaw, Flap);
  if (AircraftPhysics* a = aircraftPhysics.get()) a->SetThrustPercent(thrustPercent);
  for (const engine::Ref<engine::WheelCollider>& ref : wheels) {
    engine::WheelCollider* w = ref.get();
    if (!w) continue;
    // Written on every step, so a torque set on the wheel elsewhere is replaced at the next one.
    w->brakeTorque = brakesTorque;
    w->motorTorque = kWheelMotorTorque;
  }
}
