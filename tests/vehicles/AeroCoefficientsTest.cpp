// The flat-plate coefficient model over the whole circle of angles of attack, for the flap
// settings a pilot uses: finite, continuous through the stall and the blend band, drag never
// negative, lift odd for a symmetric plate, and the slope and values that anchor the curve.
#include "vehicles/AeroCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = 0.017453292f;

struct Case {
  float flapDeg;
  float flapFraction;
};

std::string name(const Case& c) {
  return "flap " + std::to_string(c.flapDeg) + " deg, fraction " + std::to_string(c.flapFraction);
}

struct Plate {
  aero::PlateShape shape;
  aero::LiftCurve curve;
  Vec3 at(float aoa) const {
    return aero::CalculateCoefficients(shape, aoa, curve.slope, curve.zeroLiftAoA, curve.stallAngleHigh,
                                       curve.stallAngleLow);
  }
};

// Default section (6.28 per rad, stall at +-15 degrees), aspect ratio 2.
Plate plate(const Case& c) {
  Plate p;
  p.shape = {0.02f, 2.0f, c.flapDeg * kDeg};
  p.curve = aero::liftCurve(6.28f, 2.0f, 0, 15, -15, c.flapFraction, p.shape.flapAngle);
  return p;
}

float maxComponentDiff(const Vec3& a, const Vec3& b) {
  return std::fmax(std::fabs(a.x - b.x), std::fmax(std::fabs(a.y - b.y), std::fabs(a.z - b.z)));
}

const Case kCases[] = {{-50, 0}, {0, 0}, {50, 0}, {-50, 0.2f}, {0, 0.2f}, {50, 0.2f}};

}  // namespace

TEST(AeroCoefficients, SweepIsFiniteContinuousAndDragNeverNegative) {
  for (const Case& c : kCases) {
    const Plate p = plate(c);
    // 0.05 degree steps over the full circle: the steepest honest slope of any coefficient is a
    // few per radian, so a step of more than 0.02 is a jump.
    Vec3 prev = p.at(-kPi);
    float worst = 0;
    for (int i = 1; i <= 7200; ++i) {
      const float aoa = -kPi + static_cast<float>(i) * (2 * kPi / 7200);
      const Vec3 k = p.at(aoa);
      ASSERT_TRUE(k.isFinite()) << name(c) << " at " << aoa / kDeg;
      ASSERT_GE(k.y, 0.0f) << name(c) << " at " << aoa / kDeg;
      worst = std::fmax(worst, maxComponentDiff(k, prev));
      prev = k;
    }
    EXPECT_LT(worst, 0.02f) << name(c);
    // -180 and 180 degrees are the same air: the same lift and drag (the moment's centre of
    // pressure depends on |effective angle| and may differ there with a flap set).
    EXPECT_NEAR(p.at(-kPi).x, p.at(kPi).x, 1e-4f) << name(c);
    EXPECT_NEAR(p.at(-kPi).y, p.at(kPi).y, 1e-4f) << name(c);
  }
}

TEST(AeroCoefficients, NoJumpAtTheStallAnglesOrTheBlendBandEnds) {
  for (const Case& c : kCases) {
    const Plate p = plate(c);
    const float flapDeg = c.flapDeg;
    const float marginHigh = (15 - 10 * std::clamp((flapDeg + 50) / 100, 0.0f, 1.0f)) * kDeg;
    const float marginLow = (15 - 10 * std::clamp((50 - flapDeg) / 100, 0.0f, 1.0f)) * kDeg;
    const float edges[] = {p.curve.stallAngleHigh, p.curve.stallAngleHigh + marginHigh, p.curve.stallAngleLow,
                           p.curve.stallAngleLow - marginLow};
    for (float e : edges) {
      // Exactly on an edge belongs to one side or the other, never to something else.
      EXPECT_LT(maxComponentDiff(p.at(e), p.at(e + 2e-4f)), 2e-3f) << name(c) << " on " << e / kDeg;
      const float eps = 2e-4f;
      EXPECT_LT(maxComponentDiff(p.at(e - eps), p.at(e + eps)), 2e-3f) << name(c) << " at " << e / kDeg;
    }
  }
}

TEST(AeroCoefficients, SymmetricPlateHasOddLiftAndEvenDrag) {
  const Plate p = plate({0, 0});
  for (int deg = 0; deg <= 180; deg += 3) {
    const Vec3 up = p.at(static_cast<float>(deg) * kDeg);
    const Vec3 down = p.at(-static_cast<float>(deg) * kDeg);
    EXPECT_NEAR(up.x, -down.x, 1e-4f) << deg;
    EXPECT_NEAR(up.y, down.y, 1e-4f) << deg;
    EXPECT_NEAR(up.z, -down.z, 1e-4f) << deg;
  }
}

TEST(AeroCoefficients, SlopeAndAnchorValues) {
  const Plate p = plate({0, 0});
  EXPECT_NEAR(p.curve.slope, 2.512f, 1e-4f);
  EXPECT_NEAR(p.curve.zeroLiftAoA, 0.0f, 1e-7f);
  EXPECT_NEAR(p.curve.stallAngleHigh, 15 * kDeg, 1e-6f);
  EXPECT_NEAR(p.curve.stallAngleLow, -15 * kDeg, 1e-6f);

  const Vec3 zero = p.at(0);
  EXPECT_FLOAT_EQ(zero.x, 0.0f);
  EXPECT_FLOAT_EQ(zero.y, 0.02f);  // skin friction alone
  EXPECT_FLOAT_EQ(zero.z, 0.0f);
  // Attached flow: the lift slope at the origin is the corrected slope.
  EXPECT_NEAR(p.at(1 * kDeg).x / (1 * kDeg), 2.512f, 1e-3f);

  // Broadside: no induced angle, no lift, all drag (the flat-plate normal force).
  const Vec3 broad = p.at(kPi / 2);
  const float cn = 1.98f * (1.0f / (0.56f + 0.44f) - 0.41f * (1 - std::exp(-17.0f / 2)));
  EXPECT_NEAR(broad.x, 0.0f, 1e-5f);
  EXPECT_NEAR(broad.y, cn, 1e-5f);
  EXPECT_NEAR(broad.z, -cn * 0.25f, 1e-5f);
}

TEST(AeroCoefficients, FlapShiftsTheLiftCurveByItsEffectiveness) {
  const float flap = 30 * kDeg;
  const aero::LiftCurve clean = aero::liftCurve(6.28f, 2, 0, 15, -15, 0.2f, 0);
  const aero::LiftCurve flapped = aero::liftCurve(6.28f, 2, 0, 15, -15, 0.2f, flap);
  const float theta = std::acos(2 * 0.2f - 1);
  const float e = 1 - (theta - std::sin(theta)) / kPi;
  const float deltaCl = clean.slope * e * aero::FlapEffectivnessCorrection(flap) * flap;
  EXPECT_NEAR(aero::LiftCoefficientMaxFraction(0.2f), 0.8333333f, 1e-6f);
  EXPECT_NEAR(flapped.zeroLiftAoA, -deltaCl / clean.slope, 1e-6f);
  const float stallShift = (1 - 0.8333333f) * deltaCl / clean.slope;
  EXPECT_NEAR(flapped.stallAngleHigh, clean.stallAngleHigh - stallShift, 1e-5f);
  EXPECT_NEAR(flapped.stallAngleLow, clean.stallAngleLow - stallShift, 1e-5f);
  // Without a flap chord the deflection does not move the curve.
  const aero::LiftCurve noChord = aero::liftCurve(6.28f, 2, 0, 15, -15, 0, flap);
  EXPECT_NEAR(noChord.zeroLiftAoA, 0.0f, 1e-7f);
  EXPECT_NEAR(noChord.stallAngleHigh, clean.stallAngleHigh, 1e-6f);
}

TEST(AeroCoefficients, BlendBandWidthFollowsTheFlap) {
  // Within the band the coefficients run linearly from the attached value at the stall angle
  // to the separated one at its far end; the band is 15, 10 and 5 degrees wide.
  const struct {
    float flapDeg, marginDeg;
  } bands[] = {{-50, 15}, {0, 10}, {50, 5}};
  for (const auto& b : bands) {
    const Plate p = plate({b.flapDeg, 0});
    const float hi = p.curve.stallAngleHigh;
    const float m = b.marginDeg * kDeg;
    const Vec3 start = aero::CalculateCoefficientsAtLowAoA(p.shape, hi, p.curve.slope, p.curve.zeroLiftAoA);
    const Vec3 end = aero::CalculateCoefficientsAtStall(p.shape, hi + m, p.curve.slope, p.curve.zeroLiftAoA, hi,
                                                        p.curve.stallAngleLow);
    const Vec3 mid = p.at(hi + 0.5f * m);
    EXPECT_NEAR(mid.x, 0.5f * (start.x + end.x), 1e-5f) << b.flapDeg;
    EXPECT_NEAR(mid.y, 0.5f * (start.y + end.y), 1e-5f) << b.flapDeg;
    // Just past the band the separated model alone applies.
    const Vec3 past = p.at(hi + m + 1e-3f);
    const Vec3 stall = aero::CalculateCoefficientsAtStall(p.shape, hi + m + 1e-3f, p.curve.slope,
                                                          p.curve.zeroLiftAoA, hi, p.curve.stallAngleLow);
    EXPECT_FLOAT_EQ(past.x, stall.x) << b.flapDeg;
  }
}
