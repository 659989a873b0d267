#pragma once
// A physics world stepped one fixed step per frame, with helpers that build aircraft from
// boxes and aerodynamic surfaces. Surface placement follows the plate axes: local x towards
// the leading edge, y the lift side, z along the span.
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "vehicles/AeroSurface.h"
#include "vehicles/AeroSurfaceConfig.h"
#include "vehicles/AircraftPhysics.h"

namespace aircraft {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

// A wing or tailplane flying along the parent's +z: chord along +z, lift up, span along -x.
inline Quat horizontalPlate() { return Quat::euler(0, -90, 0); }
// A fin: chord along +z, lift side towards +x, span up.
inline Quat verticalPlate() { return Quat::euler(0, -90, 0) * Quat::euler(-90, 0, 0); }

struct Fixture {
  engine::World world;
  engine::PhysicsWorld* physics = nullptr;

  explicit Fixture(float step = 1.0f / 90.0f) {
    physics = &world.addSystem<engine::PhysicsWorld>(world);
    world.time().setFixedDeltaTime(step);
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(world.time().fixedDeltaTime());
  }

  AeroSurfaceConfig& config(const char* name, float chord, float span) {
    GameObject& g = world.scene().createObject(name);
    auto& c = g.addComponent<AeroSurfaceConfig>();
    c.chord = chord;
    c.span = span;
    c.OnValidate();
    return c;
  }

  // A box body (mass kg, full edge lengths size) with AircraftPhysics, at pos.
  AircraftPhysics& body(const Vec3& pos, float mass, const Vec3& size, const Quat& rot = Quat::identity()) {
    GameObject& g = world.scene().createObject("Aircraft");
    g.transform().setPositionAndRotation(pos, rot);
    g.addComponent<engine::BoxCollider>().setSize(size);
    auto& rb = g.addComponent<engine::Rigidbody>();
    rb.setMass(mass);
    rb.setMaxAngularVelocity(100);
    rb.setAngularDrag(0);
    return g.addComponent<AircraftPhysics>();
  }

  AeroSurface& surface(AircraftPhysics& a, const char* name, const Vec3& localPos, const Quat& localRot,
                       AeroSurfaceConfig& cfg) {
    GameObject& g = world.scene().createObject(name, &a.transform());
    g.transform().setLocalPositionAndRotation(localPos, localRot);
    auto& s = g.addComponent<AeroSurface>();
    s.config = &cfg;
    a.aerodynamicSurfaces.emplace_back(&s);
    return s;
  }
};

}  // namespace aircraft
