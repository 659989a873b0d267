#pragma once
// AircraftPhysics: the flight model of one aircraft body. Each physics step it sums lift, drag
// and pitching moment of its surfaces about the body's centre of mass (compound children
// included), once with the current state and once with a state predicted half a step ahead,
// and applies the average, plus the engine thrust along the aircraft's forward axis.
//
// Per physics step (air density 1.2 kg/m^3, no wind):
//   1. F0 = CalculateAerodynamicForces(v, w, 0, 1.2, world centre of mass);
//   2. T = forward * thrust * thrustPercent, G = gravity * mass;
//   3. vPred = PredictVelocity(F0.p + T + G), wPred = PredictAngularVelocity(F0.q);
//   4. F1 = CalculateAerodynamicForces(vPred, wPred, 0, 1.2, world centre of mass);
//   5. currentForceAndTorque = (F0 + F1) / 2, applied as a force at the centre of mass and a
//      world torque, then T as a force (all in force mode).
// Two passes over the surfaces, no allocation.
#include "engine/math/Vec3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "vehicles/AeroSurface.h"
#include "vehicles/BiVector3.h"

#include <vector>

class AircraftPhysics final : public engine::Component {
  ZOV_COMPONENT(AircraftPhysics)
 public:
  static constexpr float PREDICTION_TIMESTEP_FRACTION = 0.5f;
  static constexpr float kAirDensity = 1.2f;  // kg/m^3

  void visit(engine::FieldVisitor& v) override;
  void onCreate() override;
  void onPhysicsStep() override;

  // Throttle, 0..1 in use; stored as given.
  void SetThrustPercent(float percent) { thrustPercent = percent; }

  // Sum over aerodynamicSurfaces, in list order, of each surface's force and its torque about
  // centerOfMass (world), for a body moving at velocity (m/s) and angularVelocity (rad/s)
  // through air moving at wind (m/s). Missing surfaces are skipped.
  BiVector3 CalculateAerodynamicForces(const engine::Vec3& velocity, const engine::Vec3& angularVelocity,
                                       const engine::Vec3& wind, float airDensity,
                                       const engine::Vec3& centerOfMass) const;
  // The body's velocity after PREDICTION_TIMESTEP_FRACTION of a step under force (N).
  engine::Vec3 PredictVelocity(const engine::Vec3& force) const;
  // The body's angular velocity after PREDICTION_TIMESTEP_FRACTION of a step under torque
  // (N m, world), through the principal inertia in its world orientation.
  engine::Vec3 PredictAngularVelocity(const engine::Vec3& torque) const;

  // --- settings ---
  float thrust = 0;  // N at 100 %
  std::vector<engine::Ref<AeroSurface>> aerodynamicSurfaces;
  // --- state ---
  engine::Ref<engine::Rigidbody> rb;  // the body on this object, found on creation
  float thrustPercent = 0;
  BiVector3 currentForceAndTorque;  // aerodynamic force and torque applied in the last step
};
