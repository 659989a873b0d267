/*
 * Turns the section data of a flat plate into lift, drag and pitching moment coefficients.
 * liftCurve runs first and gives the slope, zero-lift angle and stall angles for the current flap;
 * the caller passes these to CalculateCoefficients, which picks the attached model, the stalled
 * model or a blend of both. The same curve and the same flap angle must be used in both steps,
 * since the stall angles already include the flap's shift. Nothing is stored between calls.
 */
#include "vehicles/AeroCoefficients.h"

#include "engine/math/MathUtil.h"

#include <cmath>

namespace aero {

using engine::clamp;
using engine::clamp01;
using engine::kPi;
using engine::Vec3;

// The sign of the deflection does not matter. At 35 degrees the ramp is (35 - 10) / 50 = 0.5,
// which gives 0.6.
float FlapEffectivnessCorrection(float flapAngle) {
  return 0.8f - 0.4f * clamp01((std::fabs(flapAngle) * kRad2Deg - 10.0f) / 50.0f);
}

float LiftCoefficientMaxFraction(float flapFraction) { return clamp01(1.0f - 0.5f * (flapFraction - 0.1f) / 0.3f); }

float TorqCoefficientProportion(float effectiveAngle) {
  return 0.25f - 0.175f * (1.0f - 2.0f * std::fabs(effectiveAngle) / kPi);
}

float FrictionAt90Degrees(float flapAngle) { return 1.98f - 0.0426f * flapAngle * flapAngle + 0.21f * flapAngle; }

LiftCurve liftCurve(float liftSlope, float aspectRatio, float zeroLiftAoADeg, float stallHighDeg,
                    float stallLowDeg, float flapFraction, float flapAngle) {
  const float ar = aspectRatio;
  LiftCurve c;
  // A finite span flattens the curve. For an aspect ratio of 2 the factor is 2 / (2 + 2 * 6 / 4) =
  // 0.4, and it approaches 1 as the ratio grows.
  c.slope = liftSlope * ar / (ar + 2.0f * (ar + 4.0f) / (ar + 2.0f));
  // Flap effectiveness from thin-aerofoil theory for a flap of this chord fraction.
  const float theta = std::acos(2.0f * flapFraction - 1.0f);
  // A flap fraction of 0 gives theta = pi and e = 0, so deflection has no effect. A fraction of
  // 0.4 gives about 0.75.
  const float e = 1.0f - (theta - std::sin(theta)) / kPi;
  const float deltaCl = c.slope * e * FlapEffectivnessCorrection(flapAngle) * flapAngle;
  const float base = zeroLiftAoADeg * kDeg2Rad;
  // Positive deflection adds lift at every angle, so the zero-lift angle moves down. The division
  // needs a slope other than zero.
  c.zeroLiftAoA = base - deltaCl / c.slope;
  const float maxFraction = LiftCoefficientMaxFraction(flapFraction);
  const float clMaxHigh = c.slope * (stallHighDeg * kDeg2Rad - base) + deltaCl * maxFraction;
  const float clMaxLow = c.slope * (stallLowDeg * kDeg2Rad - base) + deltaCl * maxFraction;
  // Both stall angles move by -(1 - maxFraction) * deltaCl / slope. With maxFraction 0.75 and
  // deltaCl / slope 0.2 rad, the zero-lift angle drops by 0.2 rad but the stall angles by only
  // 0.05.
  c.stallAngleHigh = c.zeroLiftAoA + clMaxHigh / c.slope;
  c.stallAngleLow = c.zeroLiftAoA + clMaxLow / c.slope;
  return c;
}

// Attached flow: lift is linear in the angle above zero lift, and the other coefficients are
// derived from it. At the zero-lift angle this leaves Cl = 0, Cd = skinFriction and no moment.
Vec3 CalculateCoefficientsAtLowAoA(const PlateShape& plate, float angleOfAttack, float correctedLiftSlope,
                                   float zeroLiftAoA) {
  const float cl = correctedLiftSlope * (angleOfAttack - zeroLiftAoA);
  // The wing's own downwash reduces the angle the plate sees. A Cl of 0.5 at aspect ratio 2 takes
  // off about 0.08 rad.
  const float induced = cl / (kPi * plate.aspectRatio);
  const float effective = angleOfAttack - zeroLiftAoA - induced;
  const float ct = plate.skinFriction * std::cos(effective);
  // This solves cl = cn * cos - ct * sin for cn, so the effective angle must stay clear of 90
  // degrees.
  const float cn = (cl + std::sin(effective) * ct) / std::cos(effective);
  const float cd = cn * std::sin(effective) + ct * std::cos(effective);
  const float cm = -cn * TorqCoefficientProportion(effective);
  return {cl, cd, cm};
}

// Separated flow: here the normal force comes first and lift is derived from it, the reverse of
// the attached model. Any angle not above stallAngleHigh is treated as lying on the low side.
Vec3 CalculateCoefficientsAtStall(const PlateShape& plate, float angleOfAttack, float correctedLiftSlope,
                                  float zeroLiftAoA, float stallAngleHigh, float stallAngleLow) {
  const float halfPi = kPi * 0.5f;
  const float clamped = clamp(angleOfAttack, -halfPi, halfPi);
  float clLow, t;
  if (angleOfAttack > stallAngleHigh) {
    clLow = correctedLiftSlope * (stallAngleHigh - zeroLiftAoA);
    // t is 1 at the stall and 0 at 90 degrees: with the stall at 15 degrees, an angle of 52.5
    // gives 0.5. Clamping the angle keeps t at 0 beyond 90.
    t = (halfPi - clamped) / (halfPi - stallAngleHigh);
  } else {
    clLow = correctedLiftSlope * (stallAngleLow - zeroLiftAoA);
    t = (-halfPi - clamped) / (-halfPi - stallAngleLow);
  }
  // The induced angle fades from its value at the stall to nothing broadside to the flow.
  const float induced = clamp01(t) * clLow / (kPi * plate.aspectRatio);
  const float effective = angleOfAttack - zeroLiftAoA - induced;
  const float s = std::sin(effective);
  const float c = std::cos(effective);
  // Broadside, with s = 1, the first term in the bracket is 1. At aspect ratio 2 the second is
  // about 0.41, so an undeflected plate gets 1.98 * 0.59, about 1.17.
  const float cn = FrictionAt90Degrees(plate.flapAngle) * s *
                   (1.0f / (0.56f + 0.44f * std::fabs(s)) - 0.41f * (1.0f - std::exp(-17.0f / plate.aspectRatio)));
  const float ct = 0.5f * plate.skinFriction * c;
  const float cl = cn * c - ct * s;
  const float cd = cn * s + ct * c;
  const float cm = -cn * TorqCoefficientProportion(effective);
  return {cl, cd, cm};
}

Vec3 CalculateCoefficients(const PlateShape& plate, float angleOfAttack, float correctedLiftSlope,
                           float zeroLiftAoA, float stallAngleHigh, float stallAngleLow) {
  // Margin bands (rad) between 5 and 15 degrees, narrower on the side the flap deflects to.
  const float flapDeg = plate.flapAngle * kRad2Deg;
  // With no flap both margins are 10 degrees. At +50 degrees of flap the high margin is 5 and the
  // low one 15.
  const float marginHigh = (15.0f - 10.0f * clamp01((flapDeg + 50.0f) / 100.0f)) * kDeg2Rad;
  const float marginLow = (15.0f - 10.0f * clamp01((50.0f - flapDeg) / 100.0f)) * kDeg2Rad;
  const float a = angleOfAttack;
  if (stallAngleLow < a && a < stallAngleHigh)
    return CalculateCoefficientsAtLowAoA(plate, a, correctedLiftSlope, zeroLiftAoA);
  if (a > stallAngleHigh + marginHigh || a < stallAngleLow - marginLow)
    return CalculateCoefficientsAtStall(plate, a, correctedLiftSlope, zeroLiftAoA, stallAngleHigh, stallAngleLow);
  Vec3 c1, c2;
  float t;
  // At exactly the high stall angle this is the high side: the low side would return the
  // attached coefficients at the low stall angle there, a jump of the whole lift range.
  if (a >= stallAngleHigh) {
    // Both ends are evaluated at the edges of the band and not at a, so the blend is a straight
    // line that meets the neighbouring model at each edge.
    c1 = CalculateCoefficientsAtLowAoA(plate, stallAngleHigh, correctedLiftSlope, zeroLiftAoA);
    c2 = CalculateCoefficientsAtStall(plate, stallAngleHigh + marginHigh, correctedLiftSlope, zeroLiftAoA,
                                      stallAngleHigh, stallAngleLow);
    t = (a - stallAngleHigh) / marginHigh;
  } else {
    c1 = CalculateCoefficientsAtLowAoA(plate, stallAngleLow, correctedLiftSlope, zeroLiftAoA);
    c2 = CalculateCoefficientsAtStall(plate, stallAngleLow - marginLow, correctedLiftSlope, zeroLiftAoA,
                                      stallAngleHigh, stallAngleLow);
    // Numerator and divisor are both negative here. Two degrees below the low stall with a margin
    // of 10 gives t = 0.2.
    t = (a - stallAngleLow) / -marginLow;
  }
  return c1 + clamp01(t) * (c2 - c1);
}

}  // namespace aero
