/*
 * Simulates one finger's bend angle and turns it into three local rotations. Construction records
 * the rest pose and probe directions, physics steps move the angle, and CalculateFingerRotations
 * applies the current angle to the rest pose.
 */
#include "player/PhysicsFinger.h"

#include "engine/physics/PhysicsWorld.h"

PhysicsFinger::PhysicsFinger(engine::Transform* r, engine::Transform* m, engine::Transform* t, const FingerTuning* tun)
    : root(r), tip(t), mid(m), tuning(tun) {
  if (r) thisStartRot = r->localRotation();
  if (m) midStartRot = m->localRotation();
  if (t) tipStartRot = t->localRotation();
  if (m && t) {
    // The inverse rotation brings the direction into the tip's frame, so each step can turn it
    // back with the tip's current rotation.
    const engine::Vec3 along = t->rotation().inverse() * (t->position() - m->position());
    if (along.magnitude() > 1e-6f) alongLocal_ = along.normalized();
    const engine::Vec3 axis = tun ? tun->axis : engine::Vec3{1, 0, 0};
    const engine::Vec3 closing = engine::cross(axis, alongLocal_);
    // An axis nearly parallel to the bone gives a cross product near zero, which cannot be
    // normalized; the default direction then stays.
    if (closing.magnitude() > 1e-6f) closingLocal_ = closing.normalized();
  }
}

void PhysicsFinger::UpdateVelocity(float h) {
  velocity += force * h;
  angle += velocity * h;
}

void PhysicsFinger::UpdateFingerPhysics(engine::PhysicsWorld* physics, float h) {
  const engine::Transform* t = tip.get();
  if (!tuning || !t || !present()) return;
  const engine::Quat r = t->rotation();
  colliderPos = t->position() + (r * alongLocal_) * kProbeUp;
  preColliderPos = colliderPos + (r * closingLocal_) * kProbeAhead;
  // An inactive finger still refreshes its probe points, but its angle and blocked flags stay as
  // they were.
  if (!active) return;

  const uint32_t mask = static_cast<uint32_t>(tuning->layerMask);
  blocked = physics && physics->checkSphere(colliderPos, kProbeRadius, mask);
  preBlocked = physics && physics->checkSphere(preColliderPos, kProbeRadius, mask);

  const float delta = targetAngle - angle;
  // The controller works on vectors, so the scalar error fills all three components and x is read
  // back.
  force = pdController.CalculatePD({delta, delta, delta}, tuning->proportional, tuning->derivative, h).x;

  if (!blocked && !preBlocked) {
    UpdateVelocity(h);
  } else if (blocked) {
    // At a depenetrationVelocity of 50 and h 0.02 this opens the finger by 1 degree per step, on
    // top of any opening by the controller below.
    angle -= tuning->depenetrationVelocity * h;
    if (targetAngle < angle)
      UpdateVelocity(h);
    else
      velocity = 0;
  } else {
    // Only the probe ahead senses something: no further closing, opening still allowed.
    if (velocity > 0) velocity = 0;
    if (targetAngle < angle) UpdateVelocity(h);
  }
  // Applied after all branches, since a tip that stays blocked would otherwise push the angle down
  // without end.
  if (angle < tuning->minAngle) angle = tuning->minAngle;
}

FingerLocalRotations PhysicsFinger::CalculateFingerRotations() {
  const engine::Vec3 a = tuning ? tuning->axis : engine::Vec3{1, 0, 0};
  const float len = a.magnitude();
  // A near-zero axis becomes a zero vector, which leaves the rest pose unbent instead of dividing
  // by zero.
  const engine::Vec3 unit = len > 0.00001f ? a * (1.0f / len) : engine::Vec3{};
  const engine::Quat q = engine::Quat::euler(unit * angle);
  if (present()) {
    // With q on the right, the bend happens in the bone's own rest frame.
    fingerLocalRotation.root = thisStartRot * q;
    fingerLocalRotation.mid = midStartRot * q;
    fingerLocalRotation.tip = tipStartRot * q;
  }
  return fingerLocalRotation;
}

// The tuning pointer and probe directions are not listed; the constructor sets them.
void PhysicsFinger::visit(engine::FieldVisitor& v) {
  v.state("active", active);
  v.state("targetAngle", targetAngle);
  v.state("angle", angle);
  v.state("velocity", velocity);
  v.state("force", force);
  v.state("preBlocked", preBlocked);
  v.state("blocked", blocked);
  v.state("root", root);
  v.state("tip", tip);
  v.state("mid", mid);
  v.state("fingerLocalRotation", fingerLocalRotation);
  v.state("thisStartRot", thisStartRot);
  v.state("tipStartRot", tipStartRot);
  v.state("midStartRot", midStartRot);
  v.state("colliderPos", colliderPos);
  v.state("preColliderPos", preColliderPos);
}
