/*
 * Computes the aerodynamic load twice per physics step and applies the mean: the load at the
 * current state drives a half-step prediction, and the load is taken again there. The summing and
 * both predictions are const and only read the body; onPhysicsStep alone pushes it. Throttle is
 * whatever SetThrustPercent stored last.
 */
#include "vehicles/AircraftPhysics.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

using engine::Quat;
using engine::Vec3;

void AircraftPhysics::visit(engine::FieldVisitor& v) {
  v.field("thrust", thrust);
  v.field("aerodynamicSurfaces", aerodynamicSurfaces);
  v.state("rb", rb);
  v.state("thrustPercent", thrustPercent);
  v.state("currentForceAndTorque", currentForceAndTorque);
}

void AircraftPhysics::onCreate() { rb = gameObject().getComponent<engine::Rigidbody>(); }

BiVector3 AircraftPhysics::CalculateAerodynamicForces(const Vec3& velocity, const Vec3& angularVelocity,
                                                      const Vec3& wind, float airDensity,
                                                      const Vec3& centerOfMass) const {
  BiVector3 sum;
  for (const engine::Ref<AeroSurface>& ref : aerodynamicSurfaces) {
    const AeroSurface* surface = ref.get();
    if (!surface) continue;
    const Vec3 r = surface->transform().position() - centerOfMass;
    // The flow a surface meets is the wind minus the velocity of its own point, which includes the
    // body's rotation. Rolling at 1 rad/s, a surface 5 m out from the axis meets 5 m/s more.
    const Vec3 air = wind - velocity - cross(angularVelocity, r);
    sum = sum + surface->CalculateForces(air, airDensity, r);
  }
  return sum;
}

Vec3 AircraftPhysics::PredictVelocity(const Vec3& force) const {
  const engine::Rigidbody* body = rb.get();
  if (!body) return {};
  const float h = world().time().fixedDeltaTime();
  // With a 0.02 s step, 1000 N on a 500 kg body adds 1000 * 0.01 / 500 = 0.02 m/s.
  return body->velocity() + force * (h * PREDICTION_TIMESTEP_FRACTION) / body->mass();
}

Vec3 AircraftPhysics::PredictAngularVelocity(const Vec3& torque) const {
  const engine::Rigidbody* body = rb.get();
  if (!body) return {};
  const float h = world().time().fixedDeltaTime();
  // The inertia is given per principal axis, so the torque is turned into that frame, divided axis
  // by axis, and the acceleration turned back to world.
  const Quat principal = body->rotation() * body->inertiaTensorRotation();
  const Vec3 tau = principal.inverse() * torque;
  const Vec3 inertia = body->inertiaTensor();
  // A zero principal moment (a locked or degenerate axis) takes no angular acceleration.
  auto accel = [](float t, float i) { return i > 0 ? t / i : 0.0f; };
  const Vec3 alpha{accel(tau.x, inertia.x), accel(tau.y, inertia.y), accel(tau.z, inertia.z)};
  return body->angularVelocity() + (h * PREDICTION_TIMESTEP_FRACTION) * (principal * alpha);
}

void AircraftPhysics::onPhysicsStep() {
  engine::Rigidbody* body = rb.get();
  if (!body) return;
  const Vec3 com = body->worldCenterOfMass();
  const BiVector3 f0 = CalculateAerodynamicForces(body->velocity(), body->angularVelocity(), {}, kAirDensity, com);
  const Vec3 thrustForce = transform().forward() * (thrust * thrustPercent);
  const engine::PhysicsWorld* physics = body->physicsWorld();
  const Vec3 gravity = physics ? physics->gravity() * body->mass() : Vec3{};
  // Gravity counts only towards the prediction; this method does not apply it to the body.
  const Vec3 vPred = PredictVelocity(f0.p + thrustForce + gravity);
  const Vec3 wPred = PredictAngularVelocity(f0.q);
  // Only the velocities are predicted: the surface positions and the centre of mass stay those of
  // the first pass.
  const BiVector3 f1 = CalculateAerodynamicForces(vPred, wPred, {}, kAirDensity, com);
  currentForceAndTorque = (f0 + f1) * 0.5f;
  body->addForce(currentForceAndTorque.p);
  body->addTorque(currentForceAndTorque.q);
  body->addForce(thrustForce);
}
