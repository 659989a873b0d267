// One aerodynamic surface in the world: lift across the air and drag along it with the sizes
// the coefficients give, nothing from air along the span, nothing from a surface that is off or
// has no usable configuration, and configurations that would divide by zero refused.
#include "tests/vehicles/AircraftFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using aircraft::Fixture;
using engine::GameObject;
using engine::Quat;
using engine::Vec3;

namespace {

// Radians per degree. The lift curve takes its stall angles in degrees, while angles of attack and
// flap angles are in radians.
constexpr float kDeg = 0.017453292f;

// One wing of chord 1.5 and span 4, with no rigidbody, so the tests call CalculateForces directly.
// The world inside f owns both components; cfg and surface are plain pointers that must not be
// used after the Plate is gone.
struct Plate {
  Fixture f;
  AeroSurfaceConfig* cfg = nullptr;
  AeroSurface* surface = nullptr;
  explicit Plate(const Quat& rot = aircraft::horizontalPlate()) {
    cfg = &f.config("Config", 1.5f, 4.0f);
    GameObject& g = f.world.scene().createObject("Wing");
    // Set away from the origin, so a torque taken about the world origin instead of the lever
    // passed in would show.
    g.transform().setPositionAndRotation({1, 2, 3}, rot);
    surface = &g.addComponent<AeroSurface>();
    surface->config = cfg;
  }
};

void expectZero(const BiVector3& b, const char* what) {
  EXPECT_EQ(b.p, Vec3{}) << what;
  EXPECT_EQ(b.q, Vec3{}) << what;
}

}  // namespace

TEST(AeroSurface, PlateAxesFollowTheirConvention) {
  const Quat h = aircraft::horizontalPlate();
  const Quat v = aircraft::verticalPlate();
  const Vec3 cases[][2] = {{h * Vec3::right(), Vec3::forward()}, {h * Vec3::up(), Vec3::up()},
                           {v * Vec3::right(), Vec3::forward()}, {v * Vec3::forward(), Vec3::up()}};
  // Two mapped axes fix a rotation, so the third needs no check: the horizontal plate's z ends up
  // along -x, the fin's y along +x.
  for (const auto& c : cases) EXPECT_NEAR(distance(c[0], c[1]), 0.0f, 1e-5f);
}

TEST(AeroSurface, LiftAcrossTheAirDragAlongItSizedByTheCoefficients) {
  Plate p;
  const float rho = 1.2f, speed = 40.0f;
  const float area = 1.5f * 4.0f;
  // 0.5 * 1.2 * 40 * 40 = 960, so with an area of 6 a coefficient of 1 stands for 5760 N.
  const float q = 0.5f * rho * speed * speed;
  // These section values must equal the ones the config is left with, or the expected coefficients
  // belong to another curve.
  const aero::LiftCurve curve = aero::liftCurve(6.28f, p.cfg->aspectRatio, 0, 15, -15, 0, 0);
  for (float deg : {-120.0f, -30.0f, -8.0f, 0.0f, 4.0f, 12.0f, 17.0f, 45.0f, 90.0f, 160.0f}) {
    // Flying along +z with the nose `deg` above the flight path: the air comes from ahead
    // and below in the plate's frame.
    const float a = deg * kDeg;
    // The plate stays level and the air turns instead: 4 degrees gives about (0, 2.8, -39.9), 90
    // degrees gives air straight up from below.
    const Vec3 air{0, speed * std::sin(a), -speed * std::cos(a)};
    const BiVector3 b = p.surface->CalculateForces(air, rho, {});
    const Vec3 k = p.surface->CalculateCoefficients(a, curve.slope, curve.zeroLiftAoA, curve.stallAngleHigh,
                                                    curve.stallAngleLow);
    const Vec3 along = air.normalized();
    // The order of the factors sets the sign of lift: at 0 degrees (0, 0, -1) x (-1, 0, 0) is +y.
    const Vec3 across = cross(along, p.surface->transform().forward());
    EXPECT_NEAR(dot(b.p, along), k.y * q * area, 1e-2f) << deg;
    EXPECT_NEAR(dot(b.p, across), k.x * q * area, 1e-2f) << deg;
    EXPECT_NEAR(b.p.x, 0.0f, 1e-3f) << deg;  // nothing along the span
    // Attached flow lifts upwards at a positive angle of attack.
    if (deg > 0 && deg < 15) {
      EXPECT_GT(b.p.y, 0.0f) << deg;
    }
    // The pitching moment is about the span; about the own position no lever adds to it.
    const Vec3 pitching = -p.surface->transform().forward() * (k.z * q * area * 1.5f);
    EXPECT_NEAR(distance(b.q, pitching), 0.0f, 1e-2f) << deg;
  }
}

TEST(AeroSurface, TorqueAboutTheCentreOfMassAddsTheLever) {
  Plate p;
  const Vec3 air{0, 3, -40};
  // A tail position, 4 behind the centre of mass: 100 N of lift there adds 400 N m about +x, which
  // lowers the nose.
  const Vec3 r{0.5f, -0.2f, -4};
  const BiVector3 atSelf = p.surface->CalculateForces(air, 1.2f, {});
  const BiVector3 atLever = p.surface->CalculateForces(air, 1.2f, r);
  EXPECT_EQ(atLever.p, atSelf.p);
  EXPECT_NEAR(distance(atLever.q, atSelf.q + cross(r, atSelf.p)), 0.0f, 1e-2f);
}

TEST(AeroSurface, SpanwiseAirMakesNoForceAndDoesNotChangeTheRest) {
  Plate p;
  expectZero(p.surface->CalculateForces({-25, 0, 0}, 1.2f, {0, 0, -3}), "along the span");
  const BiVector3 plain = p.surface->CalculateForces({0, 2, -30}, 1.2f, {});
  // Only the air across the span may count: the squared speed is 4 + 900 = 904, not the 1529 that
  // includes the spanwise 25.
  const BiVector3 slanted = p.surface->CalculateForces({-25, 2, -30}, 1.2f, {});
  EXPECT_NEAR(distance(plain.p, slanted.p), 0.0f, 1e-3f);
}

TEST(AeroSurface, InactiveOrWithoutConfigurationGivesExactlyZero) {
  Plate p;
  const Vec3 air{0, 5, -30};
  p.surface->gameObject().setActive(false);
  expectZero(p.surface->CalculateForces(air, 1.2f, {1, 0, 0}), "inactive");
  // Each cause is undone before the next is tried, so every zero has a single explanation.
  p.surface->gameObject().setActive(true);
  // Inactive through a parent counts as inactive.
  GameObject& parent = p.f.world.scene().createObject("Parent");
  p.surface->transform().setParent(&parent.transform());
  parent.setActive(false);
  expectZero(p.surface->CalculateForces(air, 1.2f, {1, 0, 0}), "inactive parent");
  parent.setActive(true);
  p.surface->config.reset();
  expectZero(p.surface->CalculateForces(air, 1.2f, {1, 0, 0}), "no config");
}

TEST(AeroSurface, ConfigurationThatWouldDivideByZeroIsRefused) {
  // NaN makes every ordered comparison false, so a check written as "x <= 0" would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    float span, liftSlope, aspectRatio;
    bool autoAspect;
  } cases[] = {{"zero span", 0, 6.28f, 2, true},        {"negative span", -2, 6.28f, 2, true},
               {"zero lift slope", 4, 0, 2, true},      {"zero aspect ratio", 4, 6.28f, 0, false},
               {"NaN lift slope", 4, nan, 2, true}};
  for (const auto& c : cases) {
    Plate p;
    p.cfg->span = c.span;
    p.cfg->liftSlope = c.liftSlope;
    // The zero aspect ratio needs the automatic one off, since validation would otherwise replace
    // it with span / chord.
    p.cfg->autoAspectRatio = c.autoAspect;
    p.cfg->aspectRatio = c.aspectRatio;
    // The fixture has already validated this config once; clearing the log ties the message to the
    // call below.
    p.f.world.log().clear();
    EXPECT_FALSE(p.cfg->OnValidate()) << c.what;
    EXPECT_TRUE(p.f.world.log().contains("AeroSurfaceConfig is not usable: Config")) << c.what;
    // The bad config is still assigned, so the surface itself has to turn it down.
    expectZero(p.surface->CalculateForces({0, 5, -30}, 1.2f, {1, 0, 0}), c.what);
  }
}

TEST(AeroSurface, ValidationKeepsTheLimits) {
  Fixture f;
  // config() validates too. The chord is raised to its minimum before the ratio is taken: 2 /
  // 0.001 = 2000, not 20000.
  AeroSurfaceConfig& c = f.config("Config", 0.0001f, 2);
  EXPECT_FLOAT_EQ(c.chord, 0.001f);
  EXPECT_FLOAT_EQ(c.aspectRatio, 2000.0f);
  c.flapFraction = 0.7f;
  c.stallAngleHigh = -3;
  c.stallAngleLow = 4;
  c.chord = 0.5f;
  EXPECT_TRUE(c.OnValidate());
  EXPECT_FLOAT_EQ(c.flapFraction, 0.4f);
  EXPECT_FLOAT_EQ(c.stallAngleHigh, 0.0f);
  EXPECT_FLOAT_EQ(c.stallAngleLow, 0.0f);
  EXPECT_FLOAT_EQ(c.aspectRatio, 4.0f);
  c.flapFraction = -1;
  c.autoAspectRatio = false;
  // An automatic ratio would now become 3 / 0.5 = 6.
  c.span = 3;
  c.OnValidate();
  EXPECT_FLOAT_EQ(c.flapFraction, 0.0f);
  EXPECT_FLOAT_EQ(c.aspectRatio, 4.0f);  // kept when not automatic
}

TEST(AeroSurface, FlapAngleIsClampedToFiftyDegrees) {
  Plate p;
  // Radians: 1 is about 57 degrees and stops at 50, -2 stops at -50, and the last two lie inside
  // the limits and pass unchanged.
  const struct {
    float in, out;
  } cases[] = {{1.0f, 0.87266463f}, {-2.0f, -0.87266463f}, {0.3f, 0.3f}, {-0.5f, -0.5f}};
  for (const auto& c : cases) {
    p.surface->SetFlapAngle(c.in);
    EXPECT_FLOAT_EQ(p.surface->flapAngle, c.out) << c.in;
  }
}
