// A four-wheel car on ray-suspension wheels: rest height, motor, steering, brakes.
#include "PhysicsTestScene.h"

#include "engine/physics/WheelCollider.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using physics_test::Rig;

namespace {

struct Car {
  GameObject* body = nullptr;
  Rigidbody* rb = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right
};

// noseDrop: how much lower (m) the front wheels are mounted than the rear ones; the car then
// rests nose up, its wheels' up axes tilted back from the ground normal.
Car buildCar(Rig& r, float noseDrop = 0) {
  r.box("Floor", {0, -0.5f, 0}, {400, 1, 400}, false);
  Car car;
  car.body = &r.box("Car", {0, 1.0f + noseDrop, 0}, {1.6f, 0.5f, 3.6f}, true, 1000);
  car.rb = car.body->getComponent<Rigidbody>();
  const float front = -0.3f - noseDrop;
  const Vec3 at[4] = {{-0.8f, front, 1.3f}, {0.8f, front, 1.3f}, {-0.8f, -0.3f, -1.3f}, {0.8f, -0.3f, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    GameObject& w = r.world.scene().createObject("Wheel", &car.body->transform());
    w.transform().setLocalPosition(at[i]);
    auto& wc = w.addComponent<WheelCollider>();
    wc.radius = 0.35f;
    wc.suspensionDistance = 0.3f;
    wc.suspensionSpring = {35000, 4500, 0.5f};
    car.wheels[i] = &wc;
  }
  return car;
}

TEST(Wheels, CarRestsAtSuspensionTargetHeight) {
  Rig r;
  Car car = buildCar(r);
  r.step(270);
  // Wheel centre 0.35 above the ground, suspension at half of 0.3, mount 0.3 below the body.
  EXPECT_NEAR(car.body->transform().position().y, 0.35f + 0.15f + 0.3f, 0.01f);
  float total = 0;
  for (WheelCollider* w : car.wheels) {
    EXPECT_TRUE(w->isGrounded());
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    total += hit.force;
    EXPECT_NEAR(hit.force, 1000 * 9.81f / 4, 100.0f);
    EXPECT_EQ(hit.collider->gameObject().name(), "Floor");
    Vec3 p;
    Quat q;
    w->getWorldPose(p, q);
    EXPECT_NEAR(p.y, 0.35f, 0.01f);
  }
  EXPECT_NEAR(total, 1000 * 9.81f, 50.0f);
}

// The ground pushes along its contact normal, not along the chassis' tilted up axis: a car
// parked nose up on level ground, wheels free to roll or braked, stays where it is.
TEST(Wheels, ParkedNoseUpStaysPut) {
  for (float brake : {0.0f, 3000.0f}) {
    Rig r;
    Car car = buildCar(r, 0.45f);
    for (WheelCollider* w : car.wheels) w->brakeTorque = brake;
    r.step(180);  // settle on the springs
    ASSERT_GT(car.body->transform().forward().y, 0.1f) << "nose up";
    for (WheelCollider* w : car.wheels) ASSERT_TRUE(w->isGrounded());
    const Vec3 start = car.body->transform().position();
    r.step(450);
    const Vec3 moved = car.body->transform().position() - start;
    EXPECT_LT(std::hypot(moved.x, moved.z), 0.02f) << "brake " << brake;
    EXPECT_LT(car.rb->velocity().magnitude(), 0.01f) << "brake " << brake;
  }
}

TEST(Wheels, MotorSpeedsUpSteeringTurnsBrakesStop) {
  Rig r;
  Car car = buildCar(r);
  r.step(90);
  for (WheelCollider* w : car.wheels) w->motorTorque = 400;
  r.step(180);
  const float speed = dot(car.rb->velocity(), car.body->transform().forward());
  EXPECT_GT(speed, 2.0f);
  EXPECT_GT(car.wheels[2]->rpm(), 0.0f);
  EXPECT_NEAR(car.rb->velocity().x, 0.0f, 0.05f);  // straight
  // Steer right (positive about up): the heading turns towards +x.
  car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = 20;
  r.step(90);
  EXPECT_GT(car.body->transform().forward().x, 0.1f);
  EXPECT_GT(car.rb->velocity().x, 0.2f);
  for (WheelCollider* w : car.wheels) {
    w->motorTorque = 0;
    w->steerAngle = 0;
    w->brakeTorque = 3000;
  }
  r.step(270);
  EXPECT_LT(car.rb->velocity().magnitude(), 0.1f);
  EXPECT_NEAR(car.wheels[0]->rotationSpeed(), 0.0f, 0.1f);
}

}  // namespace
