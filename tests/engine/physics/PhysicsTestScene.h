/*
 * Sets up a world with one physics system and a fixed step of 1/90 s, then advances it in frames
 * of that same length, so tests can count simulated time in steps.
 */
#pragma once
// Small scene builders shared by the physics tests.
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

namespace physics_test {

constexpr float kH = 1.0f / 90.0f;

struct Rig {
  engine::World world;
  engine::PhysicsWorld& phys;
  // phys refers to a system added to world, so world has to be declared, and thus constructed,
  // before it.
  Rig() : phys(world.addSystem<engine::PhysicsWorld>(world)) { world.time().setFixedDeltaTime(kH); }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(kH);
  }
  engine::GameObject& box(const char* name, const engine::Vec3& pos, const engine::Vec3& size = {1, 1, 1},
                          bool body = true, float mass = 1.0f, engine::Transform* parent = nullptr) {
    engine::GameObject& g = world.scene().createObject(name, parent);
    g.transform().setPosition(pos);
    g.addComponent<engine::BoxCollider>().setSize(size);
    if (body) g.addComponent<engine::Rigidbody>().setMass(mass);
    return g;
  }
  engine::GameObject& floor() { return box("Floor", {0, -0.5f, 0}, {20, 1, 20}, false); }
};

}  // namespace physics_test
