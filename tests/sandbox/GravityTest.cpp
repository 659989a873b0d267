// Global gravity from the world sphere's orientation, and a free body that follows it.
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "sandbox/GravityChanger.h"

#include <gtest/gtest.h>

using engine::Quat;
using engine::Vec3;

namespace {

// Checks the axes separately, so a failure names the component that is off; the tolerance bounds
// one axis, not the length of the difference.
void expectNear(const Vec3& got, const Vec3& want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST(Gravity, FollowsTheWorldSphereRotation) {
  struct Case {
    Vec3 euler;  // degrees, as set on the sphere
    Vec3 gravity;
  };
  // The rows fit x = -9.81 sin(z), y = -9.81 cos(x + z), z = 9.81 sin(x) in the sphere's angles.
  // For {20, 0, 30} that gives -9.81 * 0.5 = -4.905, -9.81 * cos 50 = -6.3057 and 9.81 * sin 20 =
  // 3.3552, a vector about 8.67 long: a tilt about two axes does not keep the strength at 9.81.
  const Case cases[] = {
      {{0, 0, 0}, {0, -9.81f, 0}},
      {{0, 0, 90}, {-9.81f, 0, 0}},
      {{30, 0, 0}, {0, -8.4957f, 4.905f}},
      {{-30, 0, 0}, {0, -8.4957f, -4.905f}},  // reported as 330 degrees
      {{0, 0, 45}, {-6.9367f, -6.9367f, 0}},
      {{20, 0, 30}, {-4.905f, -6.3057f, 3.3552f}},
      {{0, 70, 0}, {0, -9.81f, 0}},  // a turn about y leaves gravity alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    engine::World w;
    auto& physics = w.addSystem<engine::PhysicsWorld>(w);
    engine::GameObject& sphere = w.scene().createObject("WorldSphere");
    sphere.transform().setRotation(Quat::euler(c.euler.x, c.euler.y, c.euler.z));
    auto& changer = w.scene().createObject("Gravity").addComponent<GravityChanger>();
    changer.worldSphere = &sphere.transform();
    w.frame(1.0f / 90.0f);
    expectNear(changer.gravity, c.gravity, 2e-3f);
    expectNear(physics.gravity(), c.gravity, 2e-3f);
  }
}

TEST(Gravity, FreeBodyFallsAlongItAndResetBringsItDownAgain) {
  engine::World w;
  // One physics step per frame, so 45 frames make 0.5 s and a speed change of 4.905 m/s. A single
  // step too many would add 0.109 m/s, beyond the 0.05 tolerance.
  w.time().setFixedDeltaTime(1.0f / 90.0f);
  w.addSystem<engine::PhysicsWorld>(w);
  engine::GameObject& sphere = w.scene().createObject("WorldSphere");
  sphere.transform().setRotation(Quat::euler(0, 0, 90));
  auto& changer = w.scene().createObject("Gravity").addComponent<GravityChanger>();
  changer.worldSphere = &sphere.transform();
  engine::GameObject& ball = w.scene().createObject("Ball");
  ball.transform().setPosition({0, 10, 0});
  ball.addComponent<engine::SphereCollider>().setRadius(0.1f);
  auto& body = ball.addComponent<engine::Rigidbody>();
  body.setDrag(0);
  w.frame(1.0f / 90.0f);  // gravity written after this frame's step
  const Vec3 v0 = body.velocity();
  for (int i = 0; i < 45; ++i) w.frame(1.0f / 90.0f);
  expectNear(body.velocity() - v0, {-9.81f * 0.5f, 0, 0}, 0.05f);

  changer.ResetGravity();
  EXPECT_LT(Quat::angle(sphere.transform().rotation(), Quat::identity()), 1e-4f);
  w.frame(1.0f / 90.0f);
  // The frame just run still stepped with the sideways gravity, so the baseline is read after it.
  // Subtracting it also removes the sideways speed, which the ball keeps without drag.
  const Vec3 v1 = body.velocity();
  for (int i = 0; i < 45; ++i) w.frame(1.0f / 90.0f);
  expectNear(body.velocity() - v1, {0, -9.81f * 0.5f, 0}, 0.05f);
}
