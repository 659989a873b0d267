#pragma once
// PlaneAnimation: moves the visible control surfaces and spins the propeller from the
// AirplaneController's inputs, once per frame. Rest local Euler angles (degrees, [0, 360))
// are recorded on the first update and every part is posed relative to them:
//   Rauder (elevator) z + Pitch x RauderFactor, FlapsL z + Roll x FlapsFactor,
//   FlapsR z - Roll x FlapsFactor, Yaw (rudder) y + Yaw x YawFactor, Propeller x + PropAngle.
// Propeller: PropVel = (PropVel + thrustPercent x PropAcc x dt) / (1 + PropDrag), then
// PropAngle += PropVel + dt, so it creeps even at idle.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "vehicles/AirplaneController.h"

class PlaneAnimation final : public engine::Component {
  ZOV_COMPONENT(PlaneAnimation)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- settings ---
  float RauderFactor = 0;  // degrees per unit of Pitch
  float FlapsFactor = 0;   // degrees per unit of Roll
  float YawFactor = 0;     // degrees per unit of Yaw
  float PropAcc = 1;       // propeller spin-up per unit throttle
  float PropDrag = 1;      // propeller damping
  engine::Ref<engine::Transform> Rauder;
  engine::Ref<engine::Transform> FlapsL;
  engine::Ref<engine::Transform> FlapsR;
  engine::Ref<engine::Transform> Yaw;
  engine::Ref<engine::Transform> Propeller;
  // --- state ---
  float PropVel = 0;
  engine::Vec3 StartRotRauder, StartRotFlapsL, StartRotFlapsR, StartRotYaw, StartRotProp;
  float PropAngle = 0;  // degrees
  engine::Ref<AirplaneController> controller;
};
