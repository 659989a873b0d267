// Joint constraints, common to every kind (step 3 of PhysicsWorld::physicsStep, prepareJoints;
// step 6, checkBreaks). Every joint is Bullet's generic 6-DoF spring2 constraint: Bullet
// provides the locks and limits; the drives are ours (implicit spring-damper rows solved with
// the constraint, capped at the drive's maximum force), because Bullet's springs are explicit,
// clamp their stiffness and know no force cap. Each kind sets its own limits and rows
// (ConfigurableJoint.cpp, HingeJoint.cpp, FixedJoint.cpp). Breaking is checked from joint
// feedback in force units after each step.
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

Rigidbody* ownBody(const Joint& j, const PhysicsWorld::Impl* w) {
  for (const auto& c : j.gameObject().components())
    if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->physicsState().world == w && rb->physicsState().rb)
      return rb;
  return nullptr;
}

btMatrix3x3 basisFrom(Vec3 x, Vec3 y) {
  x = x.sqrMagnitude() > 1e-12f ? x.normalized() : Vec3::right();
  y = y - x * dot(x, y);
  if (y.sqrMagnitude() < 1e-10f) y = anyPerpendicular(x);
  y = y.normalized();
  const Vec3 z = cross(x, y);
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

}  // namespace

namespace physics_detail {

void ZovD6Constraint::getInfo2(btConstraintInfo2* info) {
  btGeneric6DofSpring2Constraint::getInfo2(info);
  for (int r = 0; r < rowCount; ++r) {
    const Row& row = rows[r];
    const int i = (baseRows_ + r) * info->rowskip;
    for (int k = 0; k < 3; ++k) {
      info->m_J1linearAxis[i + k] = row.j1lin[k];
      info->m_J1angularAxis[i + k] = row.j1ang[k];
      if (info->m_J2linearAxis) info->m_J2linearAxis[i + k] = row.j2lin[k];
      if (info->m_J2angularAxis) info->m_J2angularAxis[i + k] = row.j2ang[k];
    }
    info->m_constraintError[i] = row.bias;
    info->cfm[i] = 0;
    info->m_lowerLimit[i] = row.lo;
    info->m_upperLimit[i] = row.hi;
  }
}

void setLinearLimit(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion m, float limit) {
  if (m == ConfigurableJointMotion::Locked || (m == ConfigurableJointMotion::Limited && limit <= 0))
    c.setLimit(axis, 0, 0);
  else if (m == ConfigurableJointMotion::Limited)
    c.setLimit(axis, -limit, limit);
  else
    c.setLimit(axis, 1, -1);  // lo > hi: free
}

void setAngularLimit(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion m, float loDeg, float hiDeg,
                     float bounce) {
  // Angle limits in Bullet's D6 frame agree in sign with our angles (checked by a test).
  if (m == ConfigurableJointMotion::Locked || (m == ConfigurableJointMotion::Limited && loDeg >= hiDeg))
    c.setLimit(axis, 0, 0);
  else if (m == ConfigurableJointMotion::Limited)
    c.setLimit(axis, btRadians(loDeg), btRadians(hiDeg));
  else
    c.setLimit(axis, 1, -1);
  c.setBounce(axis, bounce);
}

// One implicit spring-damper row. With C the position error (current - target) along the row,
// vt the target velocity and v0 the row's velocity now, implicit Euler for
// F = -k C + c (vt - v) is the soft constraint J v' + g lambda = b with
//   g = 1 / (h (c + h k)),  b = (-k C + c vt) / (c + h k).
// Bullet's solver diverges with a large constraint-force-mixing term, so the row is handed over
// as a hard velocity target with the same outcome, v' = v0 + (b - v0) * w / (w + g), where w is
// the row's inverse effective mass; its impulse is capped at maximumForce * h.
void driveRow(ZovD6Constraint::Row& row, const JointDrive& d, btScalar C, btScalar vt, btScalar h, const btRigidBody& a,
              const btRigidBody& b) {
  const btScalar k = d.positionSpring, c = d.positionDamper;
  const btScalar denom = c + h * k;
  const btScalar g = 1 / (h * denom);
  const btScalar target = (-k * C + c * vt) / denom;
  const btScalar w = a.getInvMass() * row.j1lin.length2() + row.j1ang.dot(a.getInvInertiaTensorWorld() * row.j1ang) +
                     b.getInvMass() * row.j2lin.length2() + row.j2ang.dot(b.getInvInertiaTensorWorld() * row.j2ang);
  // The solver starts from the velocities with this step's gravity already added: so must we,
  // or the row would cancel the weight it is meant to carry softly.
  auto linear = [h](const btRigidBody& r) {
    return r.getInvMass() > 0 ? r.getLinearVelocity() + r.getGravity() * r.getLinearFactor() * h : r.getLinearVelocity();
  };
  const btScalar v0 = row.j1lin.dot(linear(a)) + row.j1ang.dot(a.getAngularVelocity()) + row.j2lin.dot(linear(b)) +
                      row.j2ang.dot(b.getAngularVelocity());
  row.bias = w > 0 ? v0 + (target - v0) * w / (w + g) : v0;
  const btScalar cap = d.maximumForce * h;
  row.lo = -cap;
  row.hi = cap;
}

void angularDriveRows(ZovD6Constraint& dc, const JointDrive* const angular[3], const btQuaternion& target,
                      const btVector3& targetW, const btTransform& ta, const btTransform& tb, btScalar h) {
  if (!angular[0] && !angular[1] && !angular[2]) return;
  const btMatrix3x3& basis = tb.getBasis();
  // Error rotation from the current relative rotation to the target, as a vector in the
  // connected side's joint frame.
  const btQuaternion rel = tb.getRotation().inverse() * ta.getRotation();
  btQuaternion err = target * rel.inverse();
  if (err.w() < 0) err = -err;
  const btVector3 axisPart(err.x(), err.y(), err.z());
  const btScalar angle = 2 * std::atan2(axisPart.length(), err.w());
  const btVector3 e = axisPart.fuzzyZero() ? btVector3(0, 0, 0) : axisPart.normalized() * angle;
  for (int i = 0; i < 3; ++i) {
    if (!angular[i]) continue;
    const btVector3 n = basis.getColumn(i);
    ZovD6Constraint::Row& row = dc.rows[dc.rowCount++];
    row.j1lin = btVector3(0, 0, 0);
    row.j1ang = n;
    row.j2lin = btVector3(0, 0, 0);
    row.j2ang = -n;
    driveRow(row, *angular[i], -e[i], targetW[i], h, dc.getRigidBodyA(), dc.getRigidBodyB());
  }
}

}  // namespace physics_detail

void PhysicsWorld::Impl::addJoint(Joint& j) {
  JointState& s = j.physicsState();
  if (s.world) return;
  s.world = this;
  s.order = nextOrder++;
  s.dirty = true;
  s.framed = false;
  joints.push_back(&j);
  structureDirty = true;
}

void PhysicsWorld::Impl::destroyConstraint(JointState& s) {
  if (s.c && s.inWorld) dynamics->removeConstraint(s.c.get());
  s.inWorld = false;
  s.c.reset();
  s.bodyA = s.bodyB = nullptr;
}

void PhysicsWorld::Impl::removeJoint(Joint& j) {
  JointState& s = j.physicsState();
  if (s.world != this) return;
  destroyConstraint(s);
  s.world = nullptr;
  joints.erase(std::find(joints.begin(), joints.end(), &j));
}

void PhysicsWorld::Impl::jointsOfBodyChanged(Rigidbody& b) {
  for (Joint* j : joints) {
    JointState& s = j->physicsState();
    if (s.bodyA == &b || s.bodyB == &b) destroyConstraint(s);
    s.dirty = true;
  }
}

bool PhysicsWorld::Impl::buildJoint(Joint& j) {
  JointState& s = j.physicsState();
  destroyConstraint(s);
  if (!s.kindKnown) {
    // A joint's kind never changes: found once.
    s.configurable = dynamic_cast<ConfigurableJoint*>(&j);
    s.hinge = s.configurable ? nullptr : dynamic_cast<HingeJoint*>(&j);
    s.kindKnown = true;
  }
  Rigidbody* a = ownBody(j, this);
  if (!a) return false;  // no body on this object (yet): stays inactive
  Rigidbody* b = j.connectedBody();
  if (b == a || (b && (b->physicsState().world != this || !b->physicsState().rb))) b = nullptr;
  s.bodyA = a;
  s.bodyB = b;
  if (!s.framed || s.framedA != a || s.framedB != b || frameInputsChanged(j)) frameJoint(j);
  btRigidBody& ra = *a->physicsState().rb;
  btRigidBody& rb = b ? *b->physicsState().rb : btTypedConstraint::getFixedBody();
  const btTransform fa = a->physicsState().comInv * s.frameA;
  const btTransform fb = b ? b->physicsState().comInv * s.frameB : s.frameB;
  s.c = std::make_unique<ZovD6Constraint>(ra, rb, fa, fb, RO_XYZ);
  s.c->setUserConstraintPtr(&j);
  s.c->setJointFeedback(&s.feedback);
  s.c->enableFeedback(std::isfinite(j.breakForce()) || std::isfinite(j.breakTorque()));
  if (!s.configurable && !s.hinge) configureFixedConstraint(*s.c);
  s.collisionDisabled = !j.enableCollision();
  // Firm stops: Bullet's default stop ERP (0.2) lets a loaded limit sag by degrees.
  for (int i = 0; i < 6; ++i) {
    s.c->setParam(BT_CONSTRAINT_STOP_ERP, btScalar(0.8), i);
    s.c->setParam(BT_CONSTRAINT_STOP_CFM, btScalar(0), i);
  }
  applyJointSettings(j);
  dynamics->addConstraint(s.c.get(), s.collisionDisabled && b);
  s.inWorld = true;
  s.buildA = a->physicsState().buildCount;
  s.buildB = b ? b->physicsState().buildCount : 0;
  s.dirty = false;
  // A new joint changes which pairs may collide: drop pairs between the two bodies.
  cleanPairsOf(&ra);
  ra.activate(true);
  if (b) rb.activate(true);
  return true;
}

bool PhysicsWorld::Impl::frameInputsChanged(const Joint& j) const {
  const JointState& s = j.physicsState();
  const Joint::Frame f = j.frame();
  return !(j.anchor() == s.builtAnchor) || j.autoConfigureConnectedAnchor() != s.builtAuto ||
         (!s.builtAuto && !(j.connectedAnchor() == s.builtConnectedAnchor)) || !(f.primary == s.builtPrimary) ||
         !(f.secondary == s.builtSecondary) || f.worldSpace != s.builtWorldSpace;
}

void PhysicsWorld::Impl::frameJoint(Joint& j) {
  JointState& s = j.physicsState();
  Rigidbody* a = s.bodyA;
  Rigidbody* b = s.bodyB;
  const Joint::Frame f = j.frame();
  const btTransform ta = bodyFrame(*a);
  Vec3 px = f.primary, py = f.secondary;
  if (f.worldSpace) {
    const Quat inv = a->transform().rotation().inverse();
    px = inv * px;
    py = inv * py;
  }
  s.frameA = btTransform(basisFrom(px, py), toBt(scale(j.anchor(), a->transform().lossyScale())));
  const btTransform world = ta * s.frameA;
  Vec3 connected;
  if (j.autoConfigureConnectedAnchor()) {
    connected = b ? fromBt(bodyFrame(*b).inverse() * world.getOrigin()) : fromBt(world.getOrigin());
    s.autoConnectedAnchor = connected;
  } else {
    connected = j.connectedAnchor();
  }
  const btMatrix3x3 basisB = b ? bodyFrame(*b).getBasis().transpose() * world.getBasis() : world.getBasis();
  s.frameB = btTransform(basisB, toBt(connected));
  s.builtAnchor = j.anchor();
  s.builtConnectedAnchor = connected;
  s.builtAuto = j.autoConfigureConnectedAnchor();
  s.builtPrimary = f.primary;
  s.builtSecondary = f.secondary;
  s.builtWorldSpace = f.worldSpace;
  s.framed = true;
  s.framedA = a;
  s.framedB = b;
  if (s.c) {
    s.c->setFrames(a->physicsState().comInv * s.frameA, b ? b->physicsState().comInv * s.frameB : s.frameB);
    s.c->getRigidBodyA().activate(true);
    s.c->getRigidBodyB().activate(true);
  }
}

void PhysicsWorld::Impl::applyJointSettings(Joint& j) {
  const JointState& s = j.physicsState();
  btGeneric6DofSpring2Constraint& c = *s.c;
  if (s.configurable)
    configurableLimits(*s.configurable, c);
  else if (s.hinge)
    hingeLimits(*s.hinge, c);
  else
    fixedLimits(c);
}

void PhysicsWorld::Impl::applyDrives(Joint& j, float h) {
  JointState& s = j.physicsState();
  ZovD6Constraint& dc = *s.c;
  dc.rowCount = 0;
  btRigidBody& a = s.c->getRigidBodyA();
  btRigidBody& b = s.c->getRigidBodyB();
  const ConfigurableJoint* cj = s.configurable;
  const HingeJoint* hj = s.hinge;
  if (!cj && !(hj && hingeDrives(*hj))) return;
  // Sleeping pairs stay asleep unless a target changed.
  const bool targetChanged = cj ? configurableTargetsChanged(*cj, s) : hingeTargetChanged(*hj, s);
  if (targetChanged) {
    a.activate();
    b.activate();
  } else if (!a.isActive() && !b.isActive()) {
    return;  // asleep, nothing to solve
  }
  const btTransform ta = a.getWorldTransform() * s.c->getFrameOffsetA();
  const btTransform tb = b.getWorldTransform() * s.c->getFrameOffsetB();
  if (cj)
    configurableDriveRows(*cj, dc, ta, tb, h);
  else
    hingeDriveRows(*hj, dc, ta, tb, h);
}

void PhysicsWorld::Impl::prepareJoints(float h) {
  for (Joint* j : joints) {
    JointState& s = j->physicsState();
    bool rebuild = s.dirty || !s.c;
    if (!rebuild) {
      Rigidbody* b = j->connectedBody();
      if (b == s.bodyA) b = nullptr;
      if (b != s.bodyB) rebuild = true;
      if (s.bodyA->physicsState().buildCount != s.buildA || (s.bodyB && s.bodyB->physicsState().buildCount != s.buildB))
        rebuild = true;
      if (j->enableCollision() == s.collisionDisabled && s.bodyB) rebuild = true;
    }
    if (rebuild) {
      if (!buildJoint(*j)) continue;
    } else if (!s.c->getRigidBodyA().isActive() && !s.c->getRigidBodyB().isActive()) {
      // Asleep: Bullet solves nothing here. Settings apply once a body wakes, and a changed drive
      // target wakes them (applyDrives).
      applyDrives(*j, h);
      continue;
    } else {
      if (frameInputsChanged(*j)) frameJoint(*j);
      applyJointSettings(*j);
    }
    // Feedback (and its cost in the solver) only for joints that can break.
    const bool breakable = std::isfinite(j->breakForce()) || std::isfinite(j->breakTorque());
    if (breakable != s.c->needsFeedback()) s.c->enableFeedback(breakable);
    s.feedback.m_appliedForceBodyA.setZero();
    s.feedback.m_appliedTorqueBodyA.setZero();
    s.feedback.m_appliedForceBodyB.setZero();
    s.feedback.m_appliedTorqueBodyB.setZero();
    applyDrives(*j, h);
  }
}

void PhysicsWorld::Impl::checkBreaks() {
  std::vector<Ref<Joint>> broken;
  std::vector<float> forces;
  for (Joint* j : joints) {
    JointState& s = j->physicsState();
    if (!s.c || !s.c->needsFeedback()) continue;
    const btVector3 f = s.feedback.m_appliedForceBodyA;
    // Torque about the anchor, not about A's centre of mass.
    const btVector3 anchor = s.c->getRigidBodyA().getWorldTransform() * s.c->getFrameOffsetA().getOrigin();
    const btVector3 t = s.feedback.m_appliedTorqueBodyA - (anchor - s.c->getRigidBodyA().getCenterOfMassPosition()).cross(f);
    s.lastForce = fromBt(f);
    s.lastTorque = fromBt(t);
    if (f.length() > j->breakForce() || t.length() > j->breakTorque()) {
      broken.emplace_back(j);
      forces.push_back(f.length());
    }
  }
  for (size_t i = 0; i < broken.size(); ++i) {
    Joint* j = broken[i].get();
    if (!j) continue;
    destroyConstraint(j->physicsState());
    j->physicsState().broken = true;
    Ref<GameObject> g(j->gameObject());
    for (size_t k = 0;; ++k) {
      GameObject* go = g.get();
      if (!go || k >= go->components().size()) break;
      if (!go->components()[k]->isActiveAndEnabled()) continue;
      // As with contacts: a component has had its first update before its first event.
      world.scene().runFirstUpdates();
      go = g.get();
      if (!go || k >= go->components().size()) break;
      Component* c = go->components()[k].get();
      if (c->isActiveAndEnabled()) c->onJointBroke(forces[i]);
    }
    if (Joint* still = broken[i].get()) world.scene().destroyImmediate(still);
  }
}

}  // namespace engine
