// HingeJoint on Bullet (the kind's part of step 3 of PhysicsWorld::physicsStep, called by
// JointConstraint.cpp): everything locked but the rotation about the joint's x axis, which may
// be limited, sprung toward a target angle or driven by a motor; and the hinge's read-outs.
#include "engine/physics/HingeJoint.h"

#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace engine {

using physics_detail::JointState;

namespace physics_detail {

void hingeLimits(const HingeJoint& h, btGeneric6DofSpring2Constraint& c) {
  for (int i = 0; i < 3; ++i) c.setLimit(i, 0, 0);
  c.setLimit(4, 0, 0);
  c.setLimit(5, 0, 0);
  if (h.useLimits)
    setAngularLimit(c, 3, ConfigurableJointMotion::Limited, h.limits.min, h.limits.max, h.limits.bounciness);
  else
    c.setLimit(3, 1, -1);
  c.enableMotor(3, false);  // our motor is a drive row (hingeDriveRows)
}

bool hingeDrives(const HingeJoint& h) { return h.useSpring || h.useMotor; }

bool hingeTargetChanged(const HingeJoint& h, JointState& s) {
  const float t = h.spring.targetPosition + (h.useMotor ? h.motor.targetVelocity : 0);
  const bool changed = t != s.seenHingeTarget;
  s.seenHingeTarget = t;
  return changed;
}

void hingeDriveRows(const HingeJoint& hj, ZovD6Constraint& dc, const btTransform& ta, const btTransform& tb, btScalar h) {
  const btMatrix3x3& basis = tb.getBasis();
  const JointDrive* angular[3] = {nullptr, nullptr, nullptr};
  JointDrive spring;
  if (hj.useMotor) {
    // A motor is a velocity target about the axis within +-force (N m); freeSpin only drives.
    ZovD6Constraint::Row& row = dc.rows[dc.rowCount++];
    const btVector3 n = basis.getColumn(0);
    row.j1lin = row.j2lin = btVector3(0, 0, 0);
    row.j1ang = n;
    row.j2ang = -n;
    row.bias = btRadians(hj.motor.targetVelocity);
    const btScalar cap = std::max(0.0f, hj.motor.force) * h;
    row.lo = hj.motor.freeSpin && row.bias < 0 ? -cap : (hj.motor.freeSpin ? 0 : -cap);
    row.hi = hj.motor.freeSpin && row.bias > 0 ? cap : (hj.motor.freeSpin ? 0 : cap);
  } else if (hj.useSpring) {
    spring.positionSpring = hj.spring.spring;
    spring.positionDamper = hj.spring.damper;
    if (spring.active()) angular[0] = &spring;
  }
  const btQuaternion target(btVector3(1, 0, 0), btRadians(hj.spring.targetPosition));
  angularDriveRows(dc, angular, target, btVector3(0, 0, 0), ta, tb, h);
}

}  // namespace physics_detail

namespace {
// Rotation of A's joint frame relative to B's (identity at build), and the relative angular
// velocity, both in B's joint frame.
bool relativeJointState(const JointState& s, btQuaternion& rel, btVector3& wRel) {
  if (!s.c || !s.bodyA) return false;
  const btRigidBody& a = s.c->getRigidBodyA();
  const btRigidBody& b = s.c->getRigidBodyB();
  const btTransform ta = a.getWorldTransform() * s.c->getFrameOffsetA();
  const btTransform tb = b.getWorldTransform() * s.c->getFrameOffsetB();
  rel = tb.getRotation().inverse() * ta.getRotation();
  wRel = tb.getBasis().transpose() * (a.getAngularVelocity() - b.getAngularVelocity());
  return true;
}
}  // namespace

float HingeJoint::angle() const {
  btQuaternion rel;
  btVector3 w;
  if (!relativeJointState(physicsState(), rel, w)) return 0;
  if (rel.w() < 0) rel = -rel;
  return btDegrees(2 * std::atan2(rel.x(), rel.w()));
}

float HingeJoint::velocity() const {
  btQuaternion rel;
  btVector3 w;
  if (!relativeJointState(physicsState(), rel, w)) return 0;
  return btDegrees(w.x());
}

}  // namespace engine
