#pragma once
// A physics world without gravity or drag, stepped one fixed step per frame, where each body
// is a 0.1 m sphere with a unit isotropic inertia: a force F changes the velocity by F*h/m and a
// body-frame torque t the angular velocity by R*t*h in one step, so tests can read what a
// tracker applied straight off the body.
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <string>

namespace rig {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

inline constexpr float kH = 1.0f / 90.0f;

inline void expectVec(const Vec3& a, const Vec3& b, float tol, const std::string& what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

struct Rig {
  engine::World world;
  engine::PhysicsWorld* physics = nullptr;

  Rig() {
    physics = &world.addSystem<engine::PhysicsWorld>(world);
    physics->setGravity({});
    world.time().setFixedDeltaTime(kH);
  }

  // One frame of exactly one physics step of the current step length.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(world.time().fixedDeltaTime());
  }

  GameObject& point(const char* name, const Vec3& pos, const Quat& rot = Quat::identity(),
                    Transform* parent = nullptr) {
    GameObject& g = world.scene().createObject(name, parent);
    if (parent) g.transform().setLocalPositionAndRotation(pos, rot);
    else g.transform().setPositionAndRotation(pos, rot);
    return g;
  }

  // A free body: no gravity, no drag, unit inertia, angular speed cap out of the way.
  Rigidbody& body(GameObject& g, float mass = 1.0f) {
    auto& sphere = g.addComponent<engine::SphereCollider>();
    sphere.setRadius(0.1f);
    auto& rb = g.addComponent<Rigidbody>();
    rb.setMass(mass);
    rb.setUseGravity(false);
    rb.setDrag(0);
    rb.setAngularDrag(0);
    rb.setInertiaTensor({1, 1, 1});
    rb.setMaxAngularVelocity(1000);
    return rb;
  }
};

}  // namespace rig
