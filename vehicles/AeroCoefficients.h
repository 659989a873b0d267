#pragma once
// Flat-plate aerofoil coefficients: attached flow below the stall angles (thin aerofoil with an
// induced angle), separated flow beyond them, and a linear blend over a margin band between.
// Every angle here is in radians. The functions are pure; AeroSurface feeds them from its
// configuration and flap.
#include "engine/math/Vec3.h"

// Which pilot input deflects a control surface (32-bit).
enum class ControlInputType : int { Pitch = 0, Yaw = 1, Roll = 2, Flap = 3 };

namespace aero {

inline constexpr float kDeg2Rad = 0.017453292f;
inline constexpr float kRad2Deg = 57.29578f;
inline constexpr float kMaxFlapAngle = 0.87266463f;  // rad (50 degrees)

// What the coefficient model needs of a plate besides the angles.
struct PlateShape {
  float skinFriction = 0.02f;
  float aspectRatio = 2.0f;  // > 0
  float flapAngle = 0.0f;    // rad
};

// The lift curve of a plate with its flap set: corrected slope (per rad), zero-lift angle and
// the two stall angles (rad).
struct LiftCurve {
  float slope = 0;
  float zeroLiftAoA = 0;
  float stallAngleHigh = 0;
  float stallAngleLow = 0;
};

// 0.8 up to 10 degrees of deflection, falling linearly to 0.4 at 60 degrees.
float FlapEffectivnessCorrection(float flapAngle);
// Share of the flap's lift increment that raises the maximum lift coefficient.
float LiftCoefficientMaxFraction(float flapFraction);
// Centre-of-pressure factor for the pitching moment: 0.075 at 0, 0.25 at 90 degrees.
float TorqCoefficientProportion(float effectiveAngle);
// Normal-force coefficient of the plate broadside to the flow.
float FrictionAt90Degrees(float flapAngle);

// Lift curve from the section data: liftSlope per rad, zeroLiftAoA and stall angles in
// degrees, flapFraction in [0, 0.4], aspectRatio > 0, flapAngle in rad.
LiftCurve liftCurve(float liftSlope, float aspectRatio, float zeroLiftAoADeg, float stallHighDeg,
                    float stallLowDeg, float flapFraction, float flapAngle);

// (Cl, Cd, Cm) for an angle of attack and a lift curve.
engine::Vec3 CalculateCoefficients(const PlateShape& plate, float angleOfAttack, float correctedLiftSlope,
                                   float zeroLiftAoA, float stallAngleHigh, float stallAngleLow);
engine::Vec3 CalculateCoefficientsAtLowAoA(const PlateShape& plate, float angleOfAttack,
                                           float correctedLiftSlope, float zeroLiftAoA);
engine::Vec3 CalculateCoefficientsAtStall(const PlateShape& plate, float angleOfAttack, float correctedLiftSlope,
                                          float zeroLiftAoA, float stallAngleHigh, float stallAngleLow);

}  // namespace aero
