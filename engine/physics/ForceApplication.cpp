// Force application (step 3 of PhysicsWorld::physicsStep, run inside the pose-sync pass so each
// body is visited once): the pushes a body queued since the last step (ForceAccumulator, one sum
// per mode) become velocity changes, then frozen axes are held still. Bullet's own force
// accumulators are not used: they would not wake a sleeping body, and torque has no
// acceleration mode there.
#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

void applyPushes(BodyState& s, ForceAccumulator& pushes, float h) {
  btRigidBody* rb = s.rb.get();
  btVector3 v = rb->getLinearVelocity(), w = rb->getAngularVelocity();
  if (const uint8_t p = pushes.used) {
    // dv = (F/m + a) h + J/m + dv', dw = I^-1 (T h + L) + (alpha h + dw'), summed only over
    // the modes used since the last step (a tracker pushes with force and torque alone).
    using A = ForceAccumulator;
    const btScalar invM = rb->getInvMass();
    if (p & A::kLinear) {
      Vec3 dv = (p & A::kForce) ? pushes.force * invM : Vec3{};
      if (p & A::kAccel) dv += pushes.accel;
      dv *= h;
      if (p & A::kImpulse) dv += pushes.impulse * invM;
      if (p & A::kVelChange) dv += pushes.velChange;
      v += toBt(dv);
    }
    if (p & (A::kTorque | A::kAngImpulse)) {
      Vec3 m = (p & A::kTorque) ? pushes.torque * h : Vec3{};
      if (p & A::kAngImpulse) m += pushes.angImpulse;
      w += rb->getInvInertiaTensorWorld() * toBt(m);
    }
    if (p & (A::kAngAccel | A::kAngVelChange)) {
      Vec3 dw = (p & A::kAngAccel) ? pushes.angAccel * h : Vec3{};
      if (p & A::kAngVelChange) dw += pushes.angVelChange;
      w += toBt(dw);
    }
    pushes.clear();
    // Pushed bodies wake, and their time towards sleep starts over (activate(true) does
    // both; it is skipped when there is nothing to reset).
    if (rb->getActivationState() != ACTIVE_TAG || rb->getDeactivationTime() != 0) rb->activate(true);
    s.activeAtStart = true;
  }
  // Frozen axes hold still whatever was written to the velocity.
  v *= rb->getLinearFactor();
  w *= rb->getAngularFactor();
  rb->setLinearVelocity(v);
  rb->setAngularVelocity(w);
}

}  // namespace engine::physics_detail
