// Joints on Bullet's generic 6-DoF spring2 constraint. Bullet provides the locks and limits; the
// drives are ours (implicit spring-damper impulses applied before the solver, capped at the
// drive's maximum force), because Bullet's springs are explicit, clamp their stiffness and know
// no force cap. Breaking is checked from joint feedback in force units after each step.
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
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

// Solver iterations a fixed joint asks for through its own override; the other joint kinds keep
// the world's count.
constexpr int kFixedJointIterations = 30;

// The first rigid body on the joint's own object that belongs to this world and already has its
// Bullet body. Null tells buildJoint to leave the joint inactive.
Rigidbody* ownBody(const Joint& j, const PhysicsWorld::Impl* w) {
  for (const auto& c : j.gameObject().components())
    if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->physicsState().world == w && rb->physicsState().rb)
      return rb;
  return nullptr;
}

// Builds a right-handed orthonormal basis with x, y and z as its columns. x keeps its direction
// and y loses its part along x: x (1,0,0) with y (1,1,0) gives y (0,1,0) and z (0,0,1). A
// near-zero x becomes the right axis, and a y parallel to x is replaced by a perpendicular, so
// neither normalization divides by zero.
btMatrix3x3 basisFrom(Vec3 x, Vec3 y) {
  x = x.sqrMagnitude() > 1e-12f ? x.normalized() : Vec3::right();
  y = y - x * dot(x, y);
  if (y.sqrMagnitude() < 1e-10f) y = anyPerpendicular(x);
  y = y.normalized();
  const Vec3 z = cross(x, y);
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

}  // namespace

// Only registers the joint; the constraint is made later by prepareJoints, which sees the dirty
// mark. A second call for a registered joint returns early, so the list holds no duplicates.
void PhysicsWorld::Impl::addJoint(Joint& j) {
  JointState& s = j.physicsState();
  if (s.world) return;
  s.world = this;
  s.order = nextOrder++;
  s.dirty = true;
  joints.push_back(&j);
  structureDirty = true;
}

void PhysicsWorld::Impl::destroyConstraint(JointState& s) {
  // The dynamics world keeps a raw pointer to the constraint, so it must let go before the reset
  // frees it.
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
  // The world check above guarantees that find succeeds, because addJoint sets the world and fills
  // the list together. Erasing in place keeps the others in registration order.
  joints.erase(std::find(joints.begin(), joints.end(), &j));
}

// Constraints touching b go at once, since they hold references to its Bullet body. Every joint is
// marked dirty, not just those on b, so the next prepareJoints rebuilds them all.
void PhysicsWorld::Impl::jointsOfBodyChanged(Rigidbody& b) {
  for (Joint* j : joints) {
    JointState& s = j->physicsState();
    if (s.bodyA == &b || s.bodyB == &b) destroyConstraint(s);
    s.dirty = true;
  }
}

// Replaces any old constraint with a new one. On false the joint has no constraint, so
// prepareJoints tries again on its next call.
bool PhysicsWorld::Impl::buildJoint(Joint& j) {
  JointState& s = j.physicsState();
  destroyConstraint(s);
  Rigidbody* a = ownBody(j, this);
  if (!a) return false;  // no body on this object (yet): stays inactive
  Rigidbody* b = j.connectedBody();
  // A connected body that is the joint's own, in another world or not built yet counts as none,
  // and the joint is then tied to the world. For an unbuilt one prepareJoints keeps seeing a
  // mismatch with bodyB, and so retries until the body exists.
  if (b == a || (b && (b->physicsState().world != this || !b->physicsState().rb))) b = nullptr;
  s.bodyA = a;
  s.bodyB = b;
  frameJoint(j);
  btRigidBody& ra = *a->physicsState().rb;
  btRigidBody& rb = b ? *b->physicsState().rb : btTypedConstraint::getFixedBody();
  // frameA and frameB are relative to the bodies' transform poses, while Bullet wants frames
  // relative to the centre of mass; comInv converts between them. Without a connected body, frameB
  // is already in world space, which suits the fixed body.
  const btTransform fa = a->physicsState().comInv * s.frameA;
  const btTransform fb = b ? b->physicsState().comInv * s.frameB : s.frameB;
  s.c = std::make_unique<btGeneric6DofSpring2Constraint>(ra, rb, fa, fb, RO_XYZ);
  s.c->setUserConstraintPtr(&j);
  s.c->setJointFeedback(&s.feedback);
  s.c->enableFeedback(true);
  if (dynamic_cast<FixedJoint*>(&j)) s.c->setOverrideNumSolverIterations(kFixedJointIterations);
  s.collisionDisabled = !j.enableCollision();
  // Firm stops: Bullet's default stop ERP (0.2) lets a loaded limit sag by degrees.
  for (int i = 0; i < 6; ++i) {
    s.c->setParam(BT_CONSTRAINT_STOP_ERP, btScalar(0.8), i);
    s.c->setParam(BT_CONSTRAINT_STOP_CFM, btScalar(0), i);
  }
  applyJointSettings(j);
  // Collision is switched off only between two real bodies; a joint tied to the world leaves the
  // pairs of its body alone.
  dynamics->addConstraint(s.c.get(), s.collisionDisabled && b);
  s.inWorld = true;
  // The constraint refers to these exact Bullet bodies. The build counts let prepareJoints notice
  // that one was rebuilt under the same Rigidbody.
  s.buildA = a->physicsState().buildCount;
  s.buildB = b ? b->physicsState().buildCount : 0;
  s.dirty = false;
  // A new joint changes which pairs may collide: drop pairs between the two bodies.
  cleanPairsOf(&ra);
  ra.activate(true);
  if (b) rb.activate(true);
  return true;
}

// Computes both joint frames from the current poses. buildJoint calls it before the constraint
// exists and passes the frames on itself; later calls update the live constraint in place and wake
// its bodies.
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
  // The anchor is scaled here because a btTransform carries no scale.
  s.frameA = btTransform(basisFrom(px, py), toBt(scale(j.anchor(), a->transform().lossyScale())));
  const btTransform world = ta * s.frameA;
  Vec3 connected;
  if (j.autoConfigureConnectedAnchor()) {
    // Puts the connected anchor where the joint's anchor is now, so the joint starts without a
    // linear error. With B unrotated at (2,0,0) and the anchor at world (3,1,0), it becomes
    // (1,1,0).
    connected = b ? fromBt(bodyFrame(*b).inverse() * world.getOrigin()) : fromBt(world.getOrigin());
    s.autoConnectedAnchor = connected;
  } else {
    connected = j.connectedAnchor();
  }
  // Gives B's frame the same world orientation as A's, so the present relative rotation becomes
  // the zero angle for limits and drives. Each reframing or rebuild therefore sets that zero anew.
  const btMatrix3x3 basisB = b ? bodyFrame(*b).getBasis().transpose() * world.getBasis() : world.getBasis();
  s.frameB = btTransform(basisB, toBt(connected));
  // These copies are what prepareJoints compares with the joint's current values to decide whether
  // to reframe.
  s.builtAnchor = j.anchor();
  s.builtConnectedAnchor = connected;
  s.builtAuto = j.autoConfigureConnectedAnchor();
  s.builtPrimary = f.primary;
  s.builtSecondary = f.secondary;
  s.builtWorldSpace = f.worldSpace;
  if (s.c) {
    s.c->setFrames(a->physicsState().comInv * s.frameA, b ? b->physicsState().comInv * s.frameB : s.frameB);
    s.c->getRigidBodyA().activate(true);
    s.c->getRigidBodyB().activate(true);
  }
}

// Needs an existing constraint. It runs on each prepareJoints pass, so limits and motor values
// changed on the component take effect without a rebuild.
void PhysicsWorld::Impl::applyJointSettings(Joint& j) {
  btGeneric6DofSpring2Constraint& c = *j.physicsState().c;
  // Bullet measures B relative to A; our angles are A relative to B, so x limits swap sign.
  auto linear = [&](int i, ConfigurableJointMotion m, float limit) {
    if (m == ConfigurableJointMotion::Locked || (m == ConfigurableJointMotion::Limited && limit <= 0))
      c.setLimit(i, 0, 0);
    else if (m == ConfigurableJointMotion::Limited)
      c.setLimit(i, -limit, limit);
    else
      c.setLimit(i, 1, -1);  // lo > hi: free
  };
  auto angular = [&](int i, ConfigurableJointMotion m, float loDeg, float hiDeg, float bounce) {
    // An inverted range passed on as it is would mean free to Bullet, so it locks the axis
    // instead. A range of -20 to 60 degrees reaches Bullet as -60 to 20.
    if (m == ConfigurableJointMotion::Locked || (m == ConfigurableJointMotion::Limited && loDeg >= hiDeg))
      c.setLimit(i, 0, 0);
    else if (m == ConfigurableJointMotion::Limited)
      c.setLimit(i, btRadians(-hiDeg), btRadians(-loDeg));
    else
      c.setLimit(i, 1, -1);
    c.setBounce(i, bounce);
  };
  if (auto* cj = dynamic_cast<ConfigurableJoint*>(&j)) {
    const float lim = std::fabs(cj->linearLimit.limit);
    linear(0, cj->xMotion, lim);
    linear(1, cj->yMotion, lim);
    linear(2, cj->zMotion, lim);
    for (int i = 0; i < 3; ++i) c.setBounce(i, cj->linearLimit.bounciness);
    angular(3, cj->angularXMotion, cj->lowAngularXLimit.limit, cj->highAngularXLimit.limit,
            cj->highAngularXLimit.bounciness);
    // The middle Euler axis cannot pass 90 degrees.
    const float y = std::min(std::fabs(cj->angularYLimit.limit), 89.0f);
    // The y and z ranges are symmetric, so the sign swap in the lambda leaves them unchanged.
    angular(4, cj->angularYMotion, -y, y, cj->angularYLimit.bounciness);
    const float z = std::min(std::fabs(cj->angularZLimit.limit), 179.0f);
    angular(5, cj->angularZMotion, -z, z, cj->angularZLimit.bounciness);
  } else if (auto* h = dynamic_cast<HingeJoint*>(&j)) {
    // A hinge locks everything except index 3, the turn about the joint's x axis.
    for (int i = 0; i < 3; ++i) c.setLimit(i, 0, 0);
    c.setLimit(4, 0, 0);
    c.setLimit(5, 0, 0);
    if (h->useLimits)
      angular(3, ConfigurableJointMotion::Limited, h->limits.min, h->limits.max, h->limits.bounciness);
    else
      c.setLimit(3, 1, -1);
    const bool motor = h->useMotor;
    // Set even when the motor is off, so that clearing useMotor stops a motor already running.
    c.enableMotor(3, motor);
    if (motor) {
      c.setTargetVelocity(3, btRadians(h->motor.targetVelocity));
      c.setMaxMotorForce(3, std::max(0.0f, h->motor.force));
    }
  } else {
    for (int i = 0; i < 6; ++i) c.setLimit(i, 0, 0);  // fixed
  }
}

namespace {

// Implicit spring-damper impulse along one axis with effective mass m (kg or kg m^2):
// J = h (k e + c (vt - v) - h k v) / (1 + (h^2 k + h c) / m), capped at maxForce * h.
btScalar driveImpulse(const JointDrive& d, btScalar e, btScalar v, btScalar vt, btScalar m, btScalar h) {
  // Written as a negation so that a NaN mass is refused too.
  if (!(m > 0)) return 0;
  const btScalar k = d.positionSpring, c = d.positionDamper;
  // Spring and damper are evaluated at the velocity after the impulse, v + J / m, which gives the
  // divisor and keeps stiff drives from overshooting into growing oscillation. With k 100, c 10, e
  // 0.5, m 2, h 0.02 and no velocities, J is 1 / 1.12, about 0.89; a maximum force of 20 would cap
  // it at 0.4.
  btScalar j = h * (k * e + c * (vt - v) - h * k * v) / (1 + (h * h * k + h * c) / m);
  const btScalar cap = d.maximumForce * h;
  return std::clamp(j, -cap, cap);
}

}  // namespace

// Changes body velocities directly, so it must run after the constraint is built or reframed and
// before the step is solved. Fixed joints, and hinges without a spring, return early.
void PhysicsWorld::Impl::applyDrives(Joint& j, float h) {
  JointState& s = j.physicsState();
  btRigidBody& a = s.c->getRigidBodyA();
  btRigidBody& b = s.c->getRigidBodyB();
  const btTransform ta = a.getWorldTransform() * s.c->getFrameOffsetA();
  const btTransform tb = b.getWorldTransform() * s.c->getFrameOffsetB();
  const btMatrix3x3& basis = tb.getBasis();  // joint axes in world (of the connected side)
  const bool aDyn = !a.isStaticOrKinematicObject(), bDyn = !b.isStaticOrKinematicObject();
  bool any = false;

  auto* cj = dynamic_cast<ConfigurableJoint*>(&j);
  auto* hj = cj ? nullptr : dynamic_cast<HingeJoint*>(&j);
  if (!cj && !(hj && hj->useSpring)) return;

  if (cj && (cj->xDrive.active() || cj->yDrive.active() || cj->zDrive.active())) {
    const btVector3 ra = ta.getOrigin() - a.getCenterOfMassPosition();
    // B's lever arm also ends at A's anchor, so the equal and opposite impulses act at one point
    // and add no net angular momentum even when the anchors have drifted apart.
    const btVector3 rb = ta.getOrigin() - b.getCenterOfMassPosition();
    const btVector3 local = basis.transpose() * (ta.getOrigin() - tb.getOrigin());
    const btVector3 vRel = (a.getLinearVelocity() + a.getAngularVelocity().cross(ra)) -
                           (b.getLinearVelocity() + b.getAngularVelocity().cross(rb));
    const JointDrive* drives[3] = {&cj->xDrive, &cj->yDrive, &cj->zDrive};
    for (int i = 0; i < 3; ++i) {
      if (!drives[i]->active()) continue;
      const btVector3 n = basis.getColumn(i);
      // Inverse effective mass at the anchor along n, including the turning each body would do.
      // Two 2 kg bodies with no lever arm give 0.5 + 0.5, an effective mass of 1 kg. Static and
      // kinematic bodies add nothing.
      const btScalar invM = (aDyn ? a.getInvMass() + ra.cross(n).dot(a.getInvInertiaTensorWorld() * ra.cross(n)) : 0) +
                            (bDyn ? b.getInvMass() + rb.cross(n).dot(b.getInvInertiaTensorWorld() * rb.cross(n)) : 0);
      if (invM <= 0) continue;
      const btScalar J = driveImpulse(*drives[i], cj->targetPosition[i] - local[i], vRel.dot(n), cj->targetVelocity[i],
                                      1 / invM, h);
      if (J == 0) continue;
      if (aDyn) a.applyImpulse(n * J, ra);
      if (bDyn) b.applyImpulse(-n * J, rb);
      any = true;
    }
  }

  // Angular: error rotation from the current relative rotation to the target, as a vector.
  const JointDrive* angular[3] = {nullptr, nullptr, nullptr};
  btQuaternion target = btQuaternion::getIdentity();
  btVector3 targetW(0, 0, 0);
  JointDrive hingeDrive;
  if (cj) {
    if (cj->rotationDriveMode == RotationDriveMode::Slerp) {
      if (cj->slerpDrive.active()) angular[0] = angular[1] = angular[2] = &cj->slerpDrive;
    } else {
      if (cj->angularXDrive.active()) angular[0] = &cj->angularXDrive;
      if (cj->angularYZDrive.active()) angular[1] = angular[2] = &cj->angularYZDrive;
    }
    // A zero quaternion cannot be normalized, so it stands for no rotation.
    target = toBt(cj->targetRotation.isZero() ? Quat::identity() : cj->targetRotation.normalized());
    targetW = toBt(cj->targetAngularVelocity);
  } else {
    // Only spring and damper are copied; the force cap stays at JointDrive's default.
    hingeDrive.positionSpring = hj->spring.spring;
    hingeDrive.positionDamper = hj->spring.damper;
    if (hingeDrive.active()) angular[0] = &hingeDrive;
    target = btQuaternion(btVector3(1, 0, 0), btRadians(hj->spring.targetPosition));
  }
  if (angular[0] || angular[1] || angular[2]) {
    const btQuaternion rel = tb.getRotation().inverse() * ta.getRotation();
    // Solves target = err * rel, which leaves the error in B's joint frame, the one wRel is turned
    // into below.
    btQuaternion err = target * rel.inverse();
    // q and -q are the same rotation; a non-negative w picks the short way round, so an error of
    // 350 degrees is driven as 10 degrees the other way.
    if (err.w() < 0) err = -err;
    const btScalar angle = 2 * std::atan2(btVector3(err.x(), err.y(), err.z()).length(), err.w());
    btVector3 eAxis(err.x(), err.y(), err.z());
    const btVector3 e = eAxis.fuzzyZero() ? btVector3(0, 0, 0) : eAxis.normalized() * angle;  // joint frame
    // Read after the linear drives, so it includes the spin their impulses just added.
    const btVector3 wRel = basis.transpose() * (a.getAngularVelocity() - b.getAngularVelocity());
    // A body pinned at the anchor turns about it: its inertia about the axis gains m r^2.
    const bool pinned = hj || (cj->xMotion == ConfigurableJointMotion::Locked && cj->yMotion == ConfigurableJointMotion::Locked &&
                               cj->zMotion == ConfigurableJointMotion::Locked);
    const btVector3 anchor = ta.getOrigin();
    auto inertiaAbout = [&](const btRigidBody& body, const btVector3& n) -> btScalar {
      const btScalar invIn = n.dot(body.getInvInertiaTensorWorld() * n);
      // Zero means that the body cannot turn about this axis; the caller then leaves it out of the
      // effective inertia.
      if (invIn <= 0) return 0;
      btScalar I = 1 / invIn;
      // Parallel axis term: 2 kg with its centre 0.5 m from the axis adds 0.5 kg m^2. n has unit
      // length, so the cross product's length is that distance.
      if (pinned && body.getInvMass() > 0) I += (body.getCenterOfMassPosition() - anchor).cross(n).length2() / body.getInvMass();
      return I;
    };
    for (int i = 0; i < 3; ++i) {
      if (!angular[i]) continue;
      const btVector3 n = basis.getColumn(i);
      const btScalar Ia = aDyn ? inertiaAbout(a, n) : 0, Ib = bDyn ? inertiaAbout(b, n) : 0;
      const btScalar invI = (Ia > 0 ? 1 / Ia : 0) + (Ib > 0 ? 1 / Ib : 0);
      if (invI <= 0) continue;
      const btScalar J = driveImpulse(*angular[i], e[i], wRel[i], targetW[i], 1 / invI, h);
      if (J == 0) continue;
      if (aDyn) a.applyTorqueImpulse(n * J);
      if (bDyn) b.applyTorqueImpulse(-n * J);
      any = true;
    }
  }
  // Bodies are woken only when some impulse was not zero, so a joint whose drives have nothing to
  // do lets them sleep.
  if (any) {
    a.activate();
    b.activate();
  }
}

// Readies each joint for the step: rebuild if its bodies changed, otherwise refresh frames and
// settings, then clear the feedback and apply the drives. An existing constraint implies that
// bodyA is set, as destroyConstraint clears both together.
void PhysicsWorld::Impl::prepareJoints(float h) {
  for (Joint* j : joints) {
    JointState& s = j->physicsState();
    bool rebuild = s.dirty || !s.c;
    if (!rebuild) {
      Rigidbody* b = j->connectedBody();
      // Mirrors buildJoint, which stores null for a joint connected to its own body; otherwise
      // such a joint would be rebuilt every step.
      if (b == s.bodyA) b = nullptr;
      if (b != s.bodyB) rebuild = true;
      if (s.bodyA->physicsState().buildCount != s.buildA || (s.bodyB && s.bodyB->physicsState().buildCount != s.buildB))
        rebuild = true;
      // collisionDisabled holds the opposite of enableCollision, so equal values mean that the
      // setting was changed since the build.
      if (j->enableCollision() == s.collisionDisabled && s.bodyB) rebuild = true;
    }
    if (rebuild) {
      if (!buildJoint(*j)) continue;
    } else {
      const Joint::Frame f = j->frame();
      if (!(j->anchor() == s.builtAnchor) || j->autoConfigureConnectedAnchor() != s.builtAuto ||
          (!s.builtAuto && !(j->connectedAnchor() == s.builtConnectedAnchor)) || !(f.primary == s.builtPrimary) ||
          !(f.secondary == s.builtSecondary) || f.worldSpace != s.builtWorldSpace)
        frameJoint(*j);
      applyJointSettings(*j);
    }
    // The solver skips sleeping bodies, so without this an old force would remain and checkBreaks
    // would read it again.
    s.feedback.m_appliedForceBodyA.setZero();
    s.feedback.m_appliedTorqueBodyA.setZero();
    s.feedback.m_appliedForceBodyB.setZero();
    s.feedback.m_appliedTorqueBodyB.setZero();
    applyDrives(*j, h);
  }
}

// Works in two passes because callbacks and destruction can change the joints list. Broken joints
// are kept as Refs, which read null once their joint is gone.
void PhysicsWorld::Impl::checkBreaks() {
  std::vector<Ref<Joint>> broken;
  std::vector<float> forces;
  for (Joint* j : joints) {
    JointState& s = j->physicsState();
    if (!s.c) continue;
    const btVector3 f = s.feedback.m_appliedForceBodyA;
    // Torque about the anchor, not about A's centre of mass.
    const btVector3 anchor = s.c->getRigidBodyA().getWorldTransform() * s.c->getFrameOffsetA().getOrigin();
    // Moves the torque from the centre of mass to the anchor. With the anchor 1 m along x and a
    // force of 10 along y, 10 about z is subtracted.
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
    // The constraint goes before the callbacks, so they already see the bodies released.
    destroyConstraint(j->physicsState());
    j->physicsState().broken = true;
    Ref<GameObject> g(j->gameObject());
    // The object and its component count are fetched again on each turn, because a callback may
    // add or remove components or destroy the object.
    for (size_t k = 0;; ++k) {
      GameObject* go = g.get();
      if (!go || k >= go->components().size()) break;
      Component* c = go->components()[k].get();
      // Listeners get the force's magnitude even when it was the torque that broke the joint.
      if (c->isActiveAndEnabled()) c->onJointBroke(forces[i]);
    }
    // Looked up again, since a callback may have destroyed the joint already.
    if (Joint* still = broken[i].get()) world.scene().destroyImmediate(still);
  }
}

}  // namespace engine
