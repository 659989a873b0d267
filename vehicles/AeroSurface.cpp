/*
 * Computes the aerodynamic force and torque of one plate from the air moving past it.
 * CalculateForces takes the air velocity into the plate's own axes, builds a lift curve for the
 * current flap, gets the coefficients from the aero functions and scales them back into world
 * vectors. The flap angle set through SetFlapAngle is the only input kept between calls, so it has
 * to be set before the forces are asked for.
 */
#include "vehicles/AeroSurface.h"

#include "engine/math/MathUtil.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <cmath>

using engine::Vec3;

void AeroSurface::visit(engine::FieldVisitor& v) {
  v.field("config", config);
  v.field("IsControlSurface", IsControlSurface);
  // The names are listed in the order of the enum's values, 0 to 3, and have to stay in step with
  // it.
  v.field("InputType", InputType, {"Pitch", "Yaw", "Roll", "Flap"});
  v.field("InputMultiplyer", InputMultiplyer);
  v.state("flapAngle", flapAngle);
}

void AeroSurface::SetFlapAngle(float angle) {
  flapAngle = engine::clamp(angle, -aero::kMaxFlapAngle, aero::kMaxFlapAngle);
}

// Reads config without a check, so callers test it first.
aero::PlateShape AeroSurface::plate() const {
  const AeroSurfaceConfig* c = config.get();
  return {c->skinFriction, c->aspectRatio, flapAngle};
}

Vec3 AeroSurface::CalculateCoefficients(float angleOfAttack, float correctedLiftSlope, float zeroLiftAoA,
                                        float stallAngleHigh, float stallAngleLow) const {
  if (!config) return {};
  return aero::CalculateCoefficients(plate(), angleOfAttack, correctedLiftSlope, zeroLiftAoA, stallAngleHigh,
                                     stallAngleLow);
}

BiVector3 AeroSurface::CalculateForces(const Vec3& worldAirVelocity, float airDensity,
                                       const Vec3& relativePosition) const {
  const AeroSurfaceConfig* c = config.get();
  // usable() is asked on every call, which keeps a zero slope or aspect ratio out of the divisions
  // in liftCurve.
  if (!gameObject().activeInHierarchy() || !c || !c->usable()) return {};
  const aero::LiftCurve curve = aero::liftCurve(c->liftSlope, c->aspectRatio, c->zeroLiftAoA, c->stallAngleHigh,
                                                c->stallAngleLow, c->flapFraction, flapAngle);
  const engine::Quat rot = transform().rotation();
  Vec3 local = rot.inverse() * worldAirVelocity;
  local.z = 0;  // air along the span makes no force on a flat plate
  const float speedSq = local.x * local.x + local.y * local.y;
  // In nearly still air the direction becomes zero instead of a division by zero, and lift and
  // drag vanish with it.
  const Vec3 dragDir = std::sqrt(speedSq) > 1e-5f ? rot * (local / std::sqrt(speedSq)) : Vec3{};
  const Vec3 spanAxis = rot * Vec3::forward();
  // In level flight along local x the air moves along -x, and (-1, 0, 0) x (0, 0, 1) = (0, 1, 0),
  // the lift side.
  const Vec3 liftDir = cross(dragDir, spanAxis);
  const float area = c->chord * c->span;
  const float q = 0.5f * airDensity * speedSq;
  // Air coming from ahead and below has negative x and positive y: (-10, 1) gives atan2(1, 10),
  // about 5.7 degrees.
  const float aoa = std::atan2(local.y, -local.x);
  const Vec3 coeff = aero::CalculateCoefficients(plate(), aoa, curve.slope, curve.zeroLiftAoA, curve.stallAngleHigh,
                                                 curve.stallAngleLow);
  const Vec3 lift = liftDir * (coeff.x * q * area);
  const Vec3 drag = dragDir * (coeff.y * q * area);
  const Vec3 pitching = -spanAxis * (coeff.z * q * area * c->chord);
  const Vec3 force = lift + drag;
  // The force acts through its lever arm. The pitching moment is a pure couple and is added as it
  // is, whatever the reference point.
  return {force, cross(relativePosition, force) + pitching};
}
