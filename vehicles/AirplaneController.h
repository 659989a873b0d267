#pragma once
// AirplaneController: turns the pilot's inputs into control-surface deflections and throttle
// for AircraftPhysics on the same object, and holds the wheel brakes. Inputs arrive through the
// setters (AircraftInput calls them each frame); designers may also set them.
//
// Per physics step:
//   1. SetControlSurfecesAngles(Pitch, Roll, Yaw, Flap): each existing surface in
//      controlSurfaces with IsControlSurface gets, by its InputType, sensitivity x input
//      (Flap: the Flap value itself, rad) times its InputMultiplyer, clamped to +-50 degrees;
//   2. the aircraft's thrustPercent = thrustPercent;
//   3. every wheel: brake torque brakesTorque, motor torque 0.01 N m (keeps it free to roll).
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "vehicles/AeroSurface.h"
#include "vehicles/AircraftPhysics.h"

#include <vector>

class AirplaneController final : public engine::Component {
  ZOV_COMPONENT(AirplaneController)
 public:
  static constexpr float kWheelMotorTorque = 0.01f;  // N m

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // Deflects the control surfaces; `flap` is not used (Flap surfaces take the Flap field).
  void SetControlSurfecesAngles(float pitch, float roll, float yaw, float flap);

  // Pilot inputs: pitch, yaw, roll in -1..1 (not clamped here; the surfaces clamp their
  // deflection), flap in rad, throttle 0..1 in use.
  void SetPitch(float v) { Pitch = v; }
  void SetYaw(float v) { Yaw = v; }
  void SetRoll(float v) { Roll = v; }
  void SetFlap(float v) { Flap = v; }
  void SetThrustPercent(float v) { thrustPercent = v; }

  // --- settings ---
  std::vector<engine::Ref<AeroSurface>> controlSurfaces;
  std::vector<engine::Ref<engine::WheelCollider>> wheels;
  float rollControlSensitivity = 0.2f;   // rad of deflection per unit of input
  float pitchControlSensitivity = 0.2f;
  float yawControlSensitivity = 0.2f;
  float Flap = 0;           // flap setting, rad (0..1)
  float brakesTorque = 0;   // N m on every wheel
  // --- state (inputs of the last frame and the parts found) ---
  float Pitch = 0;
  float Yaw = 0;
  float Roll = 0;
  float thrustPercent = 0;
  engine::Ref<AircraftPhysics> aircraftPhysics;
  engine::Ref<engine::Rigidbody> rb;
};
