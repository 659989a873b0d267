// ConfigurableJoint on Bullet (the kind's part of step 3 of PhysicsWorld::physicsStep, called by
// JointConstraint.cpp): per-axis locks, limits and soft limits, and the linear and angular drive
// rows toward the targets.
#include "engine/physics/ConfigurableJoint.h"

#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

// Rows for soft limits: outside its limit an axis is pulled back by the limit's spring and
// damper (one-sided: the row only pushes towards the allowed range).
void softLimitRows(const ConfigurableJoint& cj, ZovD6Constraint& dc, const btTransform& ta, const btTransform& tb,
                   const btRigidBody& a, const btRigidBody& b, btScalar h) {
  // The columns of this matrix are B's joint axes in world space, and every row below acts along
  // or about one of them.
  const btMatrix3x3& basis = tb.getBasis();
  // Appends one row for an axis whose value x lies outside [lo, hi]; j1 holds A's directions and
  // j2 the opposite ones for B.
  auto add = [&](const btVector3& j1lin, const btVector3& j1ang, const btVector3& j2lin, const btVector3& j2ang,
                 const SoftJointLimitSpring& sp, btScalar x, btScalar lo, btScalar hi) {
    if (x <= hi && x >= lo) return;
    // At most six rows come from here, three linear and three angular, on top of whatever dc
    // already holds.
    ZovD6Constraint::Row& row = dc.rows[dc.rowCount++];
    row.j1lin = j1lin;
    row.j1ang = j1ang;
    row.j2lin = j2lin;
    row.j2ang = j2ang;
    // The limit's spring and damper are passed as a drive, so driveRow does the same work for soft
    // limits and for real drives.
    JointDrive d;
    d.positionSpring = sp.spring;
    d.positionDamper = sp.damper;
    // The error is measured from the crossed bound, not from the centre: with hi = 0.5 and x = 0.7
    // the spring sees 0.2. The target velocity of 0 makes the damper resist motion either way.
    driveRow(row, d, x > hi ? x - hi : x - lo, 0, h, a, b);
    // Set after driveRow so that these bounds stand. A positive impulse pushes A along +n, so past
    // hi only negative ones are allowed, and past lo only positive ones.
    if (x > hi) {
      row.lo = -SIMD_INFINITY;
      row.hi = 0;
    } else {
      row.lo = 0;
      row.hi = SIMD_INFINITY;
    }
  };
  // This test must match softLinear in configurableLimits. If they disagreed, an axis would be
  // held twice or not at all.
  const float lim = std::fabs(cj.linearLimit.limit);
  if (lim > 0 && (cj.linearLimitSpring.spring > 0 || cj.linearLimitSpring.damper > 0)) {
    const btVector3 ra = ta.getOrigin() - a.getCenterOfMassPosition();
    // Both lever arms reach to A's anchor, so the equal and opposite impulses act at one world
    // point and add no net torque when the anchors have drifted apart.
    const btVector3 rb = ta.getOrigin() - b.getCenterOfMassPosition();
    const btVector3 local = basis.transpose() * (ta.getOrigin() - tb.getOrigin());
    const ConfigurableJointMotion motions[3] = {cj.xMotion, cj.yMotion, cj.zMotion};
    for (int i = 0; i < 3; ++i) {
      if (motions[i] != ConfigurableJointMotion::Limited) continue;
      const btVector3 n = basis.getColumn(i);
      add(n, ra.cross(n), -n, -rb.cross(n), cj.linearLimitSpring, local[i], -lim, lim);
    }
  }
  // Angles of A relative to B as a rotation vector in B's joint frame (degrees).
  btQuaternion rel = tb.getRotation().inverse() * ta.getRotation();
  // q and -q are the same rotation; keeping w >= 0 picks the shorter way round, so 270 degrees
  // about an axis reads as 90 about its opposite.
  if (rel.w() < 0) rel = -rel;
  const btVector3 axisPart(rel.x(), rel.y(), rel.z());
  const btScalar angle = 2 * std::atan2(axisPart.length(), rel.w());
  // Without rotation there is no axis to normalize, so the vector is set to zero directly.
  const btVector3 rv = axisPart.fuzzyZero() ? btVector3(0, 0, 0) : axisPart.normalized() * btDegrees(angle);
  const btVector3 zero(0, 0, 0);
  struct Ax {
    ConfigurableJointMotion m;
    const SoftJointLimitSpring* sp;
    float lo, hi;
  } axes[3] = {{cj.angularXMotion, &cj.angularXLimitSpring, cj.lowAngularXLimit.limit, cj.highAngularXLimit.limit},
               {cj.angularYMotion, &cj.angularYZLimitSpring, -std::fabs(cj.angularYLimit.limit), std::fabs(cj.angularYLimit.limit)},
               {cj.angularZMotion, &cj.angularYZLimitSpring, -std::fabs(cj.angularZLimit.limit), std::fabs(cj.angularZLimit.limit)}};
  for (int i = 0; i < 3; ++i) {
    const Ax& x = axes[i];
    // An empty range or a limit without spring and damper is skipped, because configurableLimits
    // leaves such an axis to Bullet.
    if (x.m != ConfigurableJointMotion::Limited || x.hi <= x.lo || !(x.sp->spring > 0 || x.sp->damper > 0)) continue;
    const btVector3 n = basis.getColumn(i);
    // Rows work in radians.
    add(zero, n, zero, -n, *x.sp, btRadians(rv[i]), btRadians(x.lo), btRadians(x.hi));
  }
}

}  // namespace

// Sets Bullet's own limits, with indices 0 to 2 for the linear axes and 3 to 5 for the angular
// ones. Its choice between soft and hard has to agree with softLimitRows, which supplies the force
// for each axis freed here.
void configurableLimits(const ConfigurableJoint& cj, btGeneric6DofSpring2Constraint& c) {
  // A limit with a spring is soft: Bullet leaves the axis free and a one-sided drive row
  // pushes back past the limit (softLimitRows).
  auto soft = [](ConfigurableJointMotion m, float limit, const SoftJointLimitSpring& sp) {
    // A zero limit is never soft, so the axis stays with Bullet and is held.
    return m == ConfigurableJointMotion::Limited && limit > 0 && (sp.spring > 0 || sp.damper > 0);
  };
  const float lim = std::fabs(cj.linearLimit.limit);
  const bool softLinear = lim > 0 && (cj.linearLimitSpring.spring > 0 || cj.linearLimitSpring.damper > 0);
  // A soft linear limit leaves a Limited axis free for Bullet (the soft rows hold it).
  auto linearMotion = [softLinear](ConfigurableJointMotion m) {
    // Only Limited axes are freed; a Locked one stays locked even when the shared limit has a
    // spring.
    return softLinear && m == ConfigurableJointMotion::Limited ? ConfigurableJointMotion::Free : m;
  };
  setLinearLimit(c, 0, linearMotion(cj.xMotion), lim);
  setLinearLimit(c, 1, linearMotion(cj.yMotion), lim);
  setLinearLimit(c, 2, linearMotion(cj.zMotion), lim);
  for (int i = 0; i < 3; ++i) c.setBounce(i, cj.linearLimit.bounciness);
  // The x range need not be symmetric, so its width is tested: -90 to -30 gives 60 and can be
  // soft, while 45 to 45 gives 0 and stays hard.
  const bool softX = soft(cj.angularXMotion, cj.highAngularXLimit.limit - cj.lowAngularXLimit.limit, cj.angularXLimitSpring);
  setAngularLimit(c, 3, softX ? ConfigurableJointMotion::Free : cj.angularXMotion, cj.lowAngularXLimit.limit,
                  cj.highAngularXLimit.limit, cj.highAngularXLimit.bounciness);
  // The middle Euler axis cannot pass 90 degrees.
  const float y = std::min(std::fabs(cj.angularYLimit.limit), 89.0f);
  const bool softY = soft(cj.angularYMotion, y, cj.angularYZLimitSpring);
  setAngularLimit(c, 4, softY ? ConfigurableJointMotion::Free : cj.angularYMotion, -y, y, cj.angularYLimit.bounciness);
  // Stops short of the half turn, where an Euler angle jumps from 180 to -180; a limit of 200
  // becomes 179.
  const float z = std::min(std::fabs(cj.angularZLimit.limit), 179.0f);
  const bool softZ = soft(cj.angularZMotion, z, cj.angularYZLimitSpring);
  setAngularLimit(c, 5, softZ ? ConfigurableJointMotion::Free : cj.angularZMotion, -z, z, cj.angularZLimit.bounciness);
}

// Compares the targets with those of the previous call and then stores them, so a second call
// without edits returns false. Drive and limit settings are not compared.
bool configurableTargetsChanged(const ConfigurableJoint& cj, JointState& s) {
  const bool changed = !(cj.targetPosition == s.seenTargetPosition) || !(cj.targetVelocity == s.seenTargetVelocity) ||
                       !(cj.targetAngularVelocity == s.seenTargetAngularVelocity) ||
                       !(cj.targetRotation == s.seenTargetRotation);
  s.seenTargetPosition = cj.targetPosition;
  s.seenTargetVelocity = cj.targetVelocity;
  s.seenTargetAngularVelocity = cj.targetAngularVelocity;
  s.seenTargetRotation = cj.targetRotation;
  return changed;
}

// Appends the soft-limit rows, then the linear drives, then the angular ones. rowCount is not
// reset here, so rows already present are kept.
void configurableDriveRows(const ConfigurableJoint& cj, ZovD6Constraint& dc, const btTransform& ta, const btTransform& tb,
                           btScalar h) {
  const btRigidBody& a = dc.getRigidBodyA();
  const btRigidBody& b = dc.getRigidBodyB();
  const btMatrix3x3& basis = tb.getBasis();  // joint axes in world (of the connected side)
  softLimitRows(cj, dc, ta, tb, a, b, h);
  if (cj.xDrive.active() || cj.yDrive.active() || cj.zDrive.active()) {
    const btVector3 ra = ta.getOrigin() - a.getCenterOfMassPosition();
    const btVector3 rb = ta.getOrigin() - b.getCenterOfMassPosition();
    const btVector3 local = basis.transpose() * (ta.getOrigin() - tb.getOrigin());
    const JointDrive* drives[3] = {&cj.xDrive, &cj.yDrive, &cj.zDrive};
    for (int i = 0; i < 3; ++i) {
      if (!drives[i]->active()) continue;
      const btVector3 n = basis.getColumn(i);
      ZovD6Constraint::Row& row = dc.rows[dc.rowCount++];
      row.j1lin = n;
      row.j1ang = ra.cross(n);
      row.j2lin = -n;
      row.j2ang = -rb.cross(n);
      // The error is current minus target along B's axis: an offset of 0.3 with a target of 0.1
      // gives 0.2. Unlike a soft limit, the row keeps the bounds driveRow leaves.
      driveRow(row, *drives[i], local[i] - cj.targetPosition[i], cj.targetVelocity[i], h, a, b);
    }
  }
  // An entry left null means that axis has no active drive.
  const JointDrive* angular[3] = {nullptr, nullptr, nullptr};
  if (cj.rotationDriveMode == RotationDriveMode::Slerp) {
    // In Slerp mode one drive serves all three axes and the per-axis angular drives are ignored;
    // in the other mode slerpDrive is ignored.
    if (cj.slerpDrive.active()) angular[0] = angular[1] = angular[2] = &cj.slerpDrive;
  } else {
    if (cj.angularXDrive.active()) angular[0] = &cj.angularXDrive;
    if (cj.angularYZDrive.active()) angular[1] = angular[2] = &cj.angularYZDrive;
  }
  // An all-zero quaternion cannot be normalized, so it is taken as identity, the pose the joint
  // was built in.
  const btQuaternion target = toBt(cj.targetRotation.isZero() ? Quat::identity() : cj.targetRotation.normalized());
  angularDriveRows(dc, angular, target, toBt(cj.targetAngularVelocity), ta, tb, h);
}

}  // namespace engine::physics_detail
