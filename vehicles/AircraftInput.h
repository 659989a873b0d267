#pragma once
// AircraftInput: reads the pilot's controls each frame and hands them to the
// AirplaneController on the same object.
//   Thumbstick mode (UseVRInputs): Pitch = right stick y, Roll = right stick x; nothing else.
//   Cockpit mode: with w(a) folding degrees into (-180, 180], Pitch = w(PitchWheel local x) / 30,
//   Roll = w(RollWheel local z) / -15, thrustPercent = w(ThrustLevel local x) / 30 and
//   Yaw = right trigger - left trigger (the triggers are the rudder pedals). 30 degrees of
//   column or throttle travel and 15 degrees of wheel turn are full input; the values are passed
//   on unclamped. The cockpit controls read 0 degrees at rest.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "player/VRInput.h"
#include "vehicles/AirplaneController.h"

class AircraftInput final : public engine::Component {
  ZOV_COMPONENT(AircraftInput)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // An angle in degrees [0, 360) folded into (-180, 180].
  static float wrapAngle(float deg) { return deg > 180 ? deg - 360 : deg; }

  // --- settings ---
  bool UseVRInputs = false;
  engine::Ref<engine::Transform> PitchWheel;  // its local x angle is read
  engine::Ref<engine::Transform> RollWheel;   // its local z angle is read
  engine::Ref<engine::Transform> ThrustLevel;  // its local x angle is read
  // --- state ---
  engine::Ref<AirplaneController> controller;  // on the same object
  engine::Ref<VRInput> vrInput;                // on the object tagged "PlayerData"
};
