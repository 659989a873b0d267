#pragma once
// Private to engine/physics: the Bullet side of a joint. JointConstraint.cpp builds, frames,
// prepares and breaks the constraint for every kind; ConfigurableJoint.cpp, HingeJoint.cpp and
// FixedJoint.cpp set each kind's limits and drive rows.
#include "engine/physics/BulletConvert.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace engine {
class ConfigurableJoint;
class HingeJoint;
class FixedJoint;
class Rigidbody;
}  // namespace engine

namespace engine::physics_detail {

// Bullet's D6 constraint (locks and limits) plus our drive rows, solved together in every
// iteration. Each drive row is a velocity target reached within an impulse cap (see
// driveRow for how it encodes an implicit spring-damper).
class ZovD6Constraint final : public btGeneric6DofSpring2Constraint {
 public:
  struct Row {
    btVector3 j1lin, j1ang, j2lin, j2ang;
    btScalar bias, lo, hi;
  };
  using btGeneric6DofSpring2Constraint::btGeneric6DofSpring2Constraint;
  void getInfo1(btConstraintInfo1* info) override {
    btGeneric6DofSpring2Constraint::getInfo1(info);
    baseRows_ = info->m_numConstraintRows;
    info->m_numConstraintRows += rowCount;
    info->nub = 0;
  }
  void getInfo2(btConstraintInfo2* info) override;
  Row rows[6];
  int rowCount = 0;

 private:
  int baseRows_ = 0;
};

struct JointState {
  PhysicsWorld::Impl* world = nullptr;
  ConfigurableJoint* configurable = nullptr;  // the joint's kind, found once
  HingeJoint* hinge = nullptr;                // neither: a fixed joint
  bool kindKnown = false;
  uint64_t order = 0;
  std::unique_ptr<ZovD6Constraint> c;
  btJointFeedback feedback;
  Rigidbody* bodyA = nullptr;
  Rigidbody* bodyB = nullptr;  // null: the world
  uint32_t buildA = 0, buildB = 0;
  bool dirty = true;
  bool inWorld = false;
  bool collisionDisabled = false;
  bool broken = false;
  btTransform frameA = btTransform::getIdentity();  // joint frame in A's transform frame
  btTransform frameB = btTransform::getIdentity();  // in B's transform frame, or world
  Vec3 autoConnectedAnchor{};
  // Inputs the frames were built from; a change re-frames the joint.
  Vec3 builtAnchor{}, builtConnectedAnchor{}, builtPrimary{}, builtSecondary{};
  bool builtAuto = true, builtWorldSpace = false;
  // Frames are captured when the joint enters the world, when its bodies or frame inputs change;
  // a rebuild for any other reason (a body's mass, inertia or shape changed, a body was added
  // elsewhere) keeps them, so the joint's zero angle, limits and targets stay where they were.
  bool framed = false;
  const Rigidbody* framedA = nullptr;
  const Rigidbody* framedB = nullptr;
  Vec3 lastForce{}, lastTorque{};
  // Drive targets last seen: a change wakes sleeping bodies.
  Vec3 seenTargetPosition{}, seenTargetVelocity{}, seenTargetAngularVelocity{};
  Quat seenTargetRotation{};
  float seenHingeTarget = 0;
};

// --- shared by the kinds (JointConstraint.cpp) ---
void setLinearLimit(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion m, float limit);
void setAngularLimit(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion m, float loDeg, float hiDeg,
                     float bounce);
// One implicit spring-damper row toward position error C (m or rad) and target velocity vt.
void driveRow(ZovD6Constraint::Row& row, const JointDrive& d, btScalar C, btScalar vt, btScalar h, const btRigidBody& a,
              const btRigidBody& b);
// Rows about the connected side's joint axes that have a drive, toward the target rotation and
// angular velocity (rad/s), both in that frame.
void angularDriveRows(ZovD6Constraint& dc, const JointDrive* const angular[3], const btQuaternion& target,
                      const btVector3& targetW, const btTransform& ta, const btTransform& tb, btScalar h);

// --- ConfigurableJoint.cpp ---
void configurableLimits(const ConfigurableJoint& cj, btGeneric6DofSpring2Constraint& c);
// Records the drive targets; true when any changed since the last call (wakes the bodies).
bool configurableTargetsChanged(const ConfigurableJoint& cj, JointState& s);
void configurableDriveRows(const ConfigurableJoint& cj, ZovD6Constraint& dc, const btTransform& ta, const btTransform& tb,
                           btScalar h);

// --- HingeJoint.cpp ---
void hingeLimits(const HingeJoint& h, btGeneric6DofSpring2Constraint& c);
bool hingeDrives(const HingeJoint& h);  // a spring or a motor
bool hingeTargetChanged(const HingeJoint& h, JointState& s);
void hingeDriveRows(const HingeJoint& hj, ZovD6Constraint& dc, const btTransform& ta, const btTransform& tb, btScalar h);

// --- FixedJoint.cpp ---
void configureFixedConstraint(ZovD6Constraint& c);
void fixedLimits(btGeneric6DofSpring2Constraint& c);

}  // namespace engine::physics_detail
