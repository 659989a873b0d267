// The aircraft body in flight: a tail behind the centre of mass restores the pitch, thrust
// alone accelerates by thrust x percent / mass along the nose, the half-step prediction agrees
// with what the solver does (compound centre of mass and rotated principal axes included), and a
// trimmed glider stays finite at the slowest display rate.
#include "tests/vehicles/AircraftFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using aircraft::Fixture;
using engine::GameObject;
using engine::Quat;
using engine::Vec3;

TEST(AircraftPhysics, TailBehindTheCentreOfMassRestoresPitch) {
  const struct {
    const char* what;
    float tailZ;
    bool restores;
  } cases[] = {{"tail behind", -3, true}, {"canard ahead", 3, false}};
  for (const auto& c : cases) {
    Fixture f;
    f.physics->setGravity({});
    // Nose 8 degrees above a level flight path along +z.
    AircraftPhysics& a = f.body({0, 100, 0}, 50, {0.5f, 0.5f, 2}, Quat::euler(-8, 0, 0));
    f.surface(a, "Tail", {0, 0, c.tailZ}, aircraft::horizontalPlate(), f.config("TailConfig", 0.6f, 2));
    a.rb->setVelocity({0, 0, 40});
    const float before = a.transform().forward().y;
    f.step(9);
    const float after = a.transform().forward().y;
    if (c.restores) {
      EXPECT_LT(after, before - 0.01f) << c.what;
    } else {
      EXPECT_GT(after, before + 0.01f) << c.what;
    }
  }
}

TEST(AircraftPhysics, ThrustAloneAcceleratesAlongTheNose) {
  Fixture f;
  f.physics->setGravity({});
  const Quat yaw = Quat::euler(0, 30, 0);
  AircraftPhysics& a = f.body({0, 10, 0}, 80, {1, 1, 3}, yaw);
  a.thrust = 2000;
  a.SetThrustPercent(0.6f);
  const int steps = 45;
  f.step(steps);
  const float h = f.world.time().fixedDeltaTime();
  const Vec3 expected = yaw * Vec3::forward() * (2000 * 0.6f / 80 * h * steps);
  EXPECT_NEAR(distance(a.rb->velocity(), expected), 0.0f, 1e-3f);
  EXPECT_EQ(a.currentForceAndTorque.p, Vec3{});
}

TEST(AircraftPhysics, PredictionIsHalfOfWhatTheSolverDoes) {
  Fixture f;
  f.physics->setGravity({});
  AircraftPhysics& a = f.body({0, 5, 0}, 30, {0.4f, 0.3f, 2}, Quat::euler(20, 35, -10));
  // An offset child box shifts the centre of mass and tilts the principal axes.
  GameObject& pod = f.world.scene().createObject("Pod", &a.transform());
  pod.transform().setLocalPositionAndRotation({0.6f, 0.2f, 0.3f}, Quat::euler(0, 0, 30));
  pod.addComponent<engine::BoxCollider>().setSize({0.3f, 1.2f, 0.3f});
  f.step();  // mass properties settle
  ASSERT_GT(a.rb->centerOfMass().magnitude(), 0.05f);
  a.rb->setVelocity({});
  a.rb->setAngularVelocity({});
  const Vec3 torque{4, -7, 2.5f}, force{30, -12, 5};
  const Vec3 wPred = a.PredictAngularVelocity(torque);
  const Vec3 vPred = a.PredictVelocity(force);
  // The aircraft itself adds nothing here: no surfaces, no thrust.
  a.rb->addTorque(torque);
  a.rb->addForce(force);
  f.step();
  EXPECT_NEAR(distance(wPred * 2, a.rb->angularVelocity()), 0.0f, 1e-4f);
  EXPECT_NEAR(distance(vPred * 2, a.rb->velocity()), 0.0f, 1e-5f);
}

TEST(AircraftPhysics, TrimmedGlideStaysFiniteForTenSeconds) {
  Fixture f(1.0f / 72.0f);
  AircraftPhysics& a = f.body({0, 1000, 0}, 120, {0.6f, 0.6f, 4});
  // Wing just behind the centre of mass, rigged 3 degrees nose up; a tail with a fin.
  f.surface(a, "Wing", {0, 0, -0.3f}, aircraft::horizontalPlate() * Quat::euler(0, 0, 3),
            f.config("WingConfig", 1.2f, 8));
  AeroSurfaceConfig& tail = f.config("TailConfig", 0.8f, 3.0f);
  f.surface(a, "Tail", {0, 0, -2.5f}, aircraft::horizontalPlate(), tail);
  f.surface(a, "Fin", {0, 0.4f, -2.5f}, aircraft::verticalPlate(), f.config("FinConfig", 0.6f, 1.0f));
  a.rb->setVelocity({0, -1, 30});
  Vec3 lowest = a.transform().position();
  for (int i = 0; i < 720; ++i) {
    f.step();
    ASSERT_TRUE(a.rb->velocity().isFinite()) << i;
    ASSERT_TRUE(a.rb->angularVelocity().isFinite()) << i;
    ASSERT_TRUE(a.currentForceAndTorque.p.isFinite()) << i;
    ASSERT_LT(a.rb->velocity().magnitude(), 80.0f) << i;
    ASSERT_LT(a.rb->angularVelocity().magnitude(), 5.0f) << i;
    lowest = a.transform().position();
  }
  // A glide, not a fall: after 10 s it has sunk far less than free fall's 490 m and kept going.
  EXPECT_GT(lowest.y, 1000 - 200.0f);
  EXPECT_GT(a.transform().position().z, 150.0f);
}
