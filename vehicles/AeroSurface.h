#pragma once
// AeroSurface: one flat plate of an aircraft (wing panel, tailplane, fin, control surface) on
// its own object, a child of the aircraft. Axes of the surface's transform: local x is the
// chord towards the leading edge (the direction of flight), local y the plate normal on the
// lift side, local z (forward) runs along the span. Placed so, it lifts upwards at a positive
// angle of attack.
//
// It keeps no per-step state: AircraftPhysics asks it for its force and torque twice a step.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "vehicles/AeroCoefficients.h"
#include "vehicles/AeroSurfaceConfig.h"
#include "vehicles/BiVector3.h"

class AeroSurface final : public engine::Component {
  ZOV_COMPONENT(AeroSurface)
 public:
  void visit(engine::FieldVisitor& v) override;

  // Stores the deflection (rad) clamped to +-0.87266463 (50 degrees).
  void SetFlapAngle(float angle);

  // Force (N, world) and its torque about the point relativePosition is measured from (N m):
  // worldAirVelocity is the air's velocity relative to the surface (m/s, world),
  // relativePosition the surface's position minus that point (m, world). Exactly zero when the
  // object is inactive or the configuration is missing or refused.
  BiVector3 CalculateForces(const engine::Vec3& worldAirVelocity, float airDensity,
                            const engine::Vec3& relativePosition) const;

  // The coefficient model with this surface's friction, aspect ratio and flap (angles in rad).
  // Needs a config (zero without one).
  engine::Vec3 CalculateCoefficients(float angleOfAttack, float correctedLiftSlope, float zeroLiftAoA,
                                     float stallAngleHigh, float stallAngleLow) const;

  // --- settings ---
  engine::Ref<AeroSurfaceConfig> config;  // without it the surface produces nothing
  bool IsControlSurface = false;          // AirplaneController deflects this surface
  ControlInputType InputType = ControlInputType::Pitch;
  float InputMultiplyer = 1;              // deflection gain and sign for that input
  // --- state ---
  float flapAngle = 0;  // rad, always within +-0.87266463

 private:
  aero::PlateShape plate() const;
};
