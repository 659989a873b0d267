/*
 * Turns the tilt of one scene object into global gravity on every update; the reset only rotates
 * that object, so gravity itself changes at the next update.
 */
#include "sandbox/GravityChanger.h"

#include "engine/math/MathUtil.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"

#include <cmath>

engine::Vec3 GravityChanger::gravityFor(float xDeg, float zDeg) {
  const float x = xDeg * engine::kDeg2Rad, z = zDeg * engine::kDeg2Rad;
  // With x = 0 and z = 90 this gives about (-9.81, 0, 0), a purely sideways pull.
  return {-kG * std::sin(z), -kG * std::cos(std::fabs(x + z)), kG * std::sin(x)};
}

void GravityChanger::visit(engine::FieldVisitor& v) {
  v.state("gravity", gravity);
  v.field("worldSphere", worldSphere);
  v.method("ResetGravity", this, &GravityChanger::ResetGravity);
}

void GravityChanger::onUpdate() {
  const engine::Transform* sphere = worldSphere.get();
  // Without a sphere nothing is written, so global gravity keeps its last value.
  if (!sphere) return;
  const engine::Vec3 e = sphere->eulerAngles();
  gravity = gravityFor(e.x, e.z);
  if (engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world())) physics->setGravity(gravity);
}

void GravityChanger::ResetGravity() {
  if (engine::Transform* sphere = worldSphere.get()) sphere->setRotation(engine::Quat::identity());
}
