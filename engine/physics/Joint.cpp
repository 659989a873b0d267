// The joint components' common settings and reflected fields. The Bullet side lives in
// JointConstraint.cpp and one file per kind (ConfigurableJoint.cpp, HingeJoint.cpp, FixedJoint.cpp).
#include "engine/physics/Joint.h"

#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <cmath>

namespace engine {

using physics_detail::fromBt;
using physics_detail::JointState;

void JointDrive::visit(FieldVisitor& v) {
  v.field("positionSpring", positionSpring);
  v.field("positionDamper", positionDamper);
  v.field("maximumForce", maximumForce);
}
void SoftJointLimit::visit(FieldVisitor& v) {
  v.field("limit", limit);
  v.field("bounciness", bounciness);
  v.field("contactDistance", contactDistance);
}
void SoftJointLimitSpring::visit(FieldVisitor& v) {
  v.field("spring", spring);
  v.field("damper", damper);
}
// min and max are degrees. hingeLimits passes them on only while useLimits is set; otherwise it
// gives the axis a lower limit of 1 and an upper of -1, and Bullet treats lower above upper as
// free.
void JointLimits::visit(FieldVisitor& v) {
  v.field("min", min);
  v.field("max", max);
  v.field("bounciness", bounciness);
}
void JointSpring::visit(FieldVisitor& v) {
  v.field("spring", spring);
  v.field("damper", damper);
  v.field("targetPosition", targetPosition);
}
// hingeDriveRows turns targetVelocity from degrees to radians per second and counts a negative
// force as 0. With force 10 and a 0.02 s step the impulse cap is 0.2: the row may apply -0.2 to
// 0.2, or 0 to 0.2 with freeSpin and a positive target.
void JointMotor::visit(FieldVisitor& v) {
  v.field("targetVelocity", targetVelocity);
  v.field("force", force);
  v.field("freeSpin", freeSpin);
}

// The state exists from construction, so the methods below use state_ without a null check even on
// a joint that was never enabled.
Joint::Joint() : state_(std::make_unique<JointState>()) {}
Joint::~Joint() = default;

// Passes the stored connectedAnchor_, which can differ from what connectedAnchor() returns while
// the automatic anchor is in use.
void Joint::visit(FieldVisitor& v) {
  v.field("connectedBody", connectedBody_);
  v.field("anchor", anchor_);
  v.field("connectedAnchor", connectedAnchor_);
  v.field("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor_);
  v.field("axis", axis_);
  v.field("breakForce", breakForce_);
  v.field("breakTorque", breakTorque_);
  v.field("enableCollision", enableCollision_);
  v.field("enablePreprocessing", enablePreprocessing_);
  v.field("massScale", massScale_);
  v.field("connectedMassScale", connectedMassScale_);
}

PhysicsWorld* Joint::physicsWorld() const {
  // A world already recorded in the state wins over the lookup. hasWorld() is asked before
  // world(), and a scene without one yields null.
  if (state_->world) return &state_->world->owner;
  return scene().hasWorld() ? PhysicsWorld::get(world()) : nullptr;
}

void Joint::onEnable() {
  if (!scene().hasWorld()) return;
  if (PhysicsWorld* pw = PhysicsWorld::get(world())) pw->impl().addJoint(*this);
}
void Joint::onDisable() {
  // Goes by the recorded world instead of looking one up, so a joint that was never added has
  // nothing to remove.
  if (state_->world) state_->world->removeJoint(*this);
}

// Flags the joint itself and, if it is in a world, that world's structure. Outside a world the
// joint's own flag is still set. HingeJoint::apply() ends here too, since its public fields have
// no setters.
void Joint::changed() {
  state_->dirty = true;
  if (state_->world) state_->world->structureDirty = true;
}

void Joint::setConnectedBody(Rigidbody* b) {
  if (connectedBody_ == b) return;
  connectedBody_ = b;
  changed();
}
void Joint::setAnchor(const Vec3& a) {
  // A vector with a NaN or infinite part is dropped and the previous anchor stays.
  if (a.isFinite()) anchor_ = a;
}
Vec3 Joint::connectedAnchor() const {
  // The computed anchor is used only once a constraint exists; until then the stored one is
  // returned, even in automatic mode.
  if (autoConfigureConnectedAnchor_ && state_->c) return state_->autoConnectedAnchor;
  return connectedAnchor_;
}
void Joint::setConnectedAnchor(const Vec3& a) {
  if (a.isFinite()) connectedAnchor_ = a;
}
void Joint::setAutoConfigureConnectedAnchor(bool a) {
  // Also protects an anchor set by hand: a second call with false would otherwise overwrite it
  // with the computed one below.
  if (a == autoConfigureConnectedAnchor_) return;
  // Switching automatic off keeps the anchor it computed, so nothing jumps.
  if (!a && state_->c) connectedAnchor_ = state_->autoConnectedAnchor;
  autoConfigureConnectedAnchor_ = a;
}
void Joint::setAxis(const Vec3& a) {
  // The bound is on the squared length, so axes of about 1e-6 or shorter are refused: (0, 0, 1e-7)
  // squares to 1e-14 and is ignored. The axis is stored as given, not normalized.
  if (a.isFinite() && a.sqrMagnitude() > 1e-12f) axis_ = a;
}
void Joint::setEnableCollision(bool e) {
  if (e == enableCollision_) return;
  enableCollision_ = e;
  changed();
}
Vec3 Joint::currentForce() const { return state_->lastForce; }
Vec3 Joint::currentTorque() const { return state_->lastTorque; }

void ConfigurableJoint::visit(FieldVisitor& v) {
  Joint::visit(v);
  // A named list keeps its backing array alive to the end of the function, so all six motion
  // fields can share it.
  const std::initializer_list<const char*> motions{"Locked", "Limited", "Free"};
  v.field("secondaryAxis", secondaryAxis);
  v.field("xMotion", xMotion, motions);
  v.field("yMotion", yMotion, motions);
  v.field("zMotion", zMotion, motions);
  v.field("angularXMotion", angularXMotion, motions);
  v.field("angularYMotion", angularYMotion, motions);
  v.field("angularZMotion", angularZMotion, motions);
  v.field("linearLimit", linearLimit);
  v.field("linearLimitSpring", linearLimitSpring);
  v.field("lowAngularXLimit", lowAngularXLimit);
  v.field("highAngularXLimit", highAngularXLimit);
  v.field("angularYLimit", angularYLimit);
  v.field("angularZLimit", angularZLimit);
  v.field("angularXLimitSpring", angularXLimitSpring);
  v.field("angularYZLimitSpring", angularYZLimitSpring);
  v.field("xDrive", xDrive);
  v.field("yDrive", yDrive);
  v.field("zDrive", zDrive);
  v.field("angularXDrive", angularXDrive);
  v.field("angularYZDrive", angularYZDrive);
  v.field("slerpDrive", slerpDrive);
  v.field("rotationDriveMode", rotationDriveMode, {"XYAndZ", "Slerp"});
  v.field("targetPosition", targetPosition);
  v.field("targetVelocity", targetVelocity);
  v.field("targetRotation", targetRotation);
  v.field("targetAngularVelocity", targetAngularVelocity);
  v.field("configuredInWorldSpace", configuredInWorldSpace);
  v.field("swapBodies", swapBodies);
  v.field("projectionMode", projectionMode, {"None", "PositionAndRotation"});
  v.field("projectionDistance", projectionDistance);
  v.field("projectionAngle", projectionAngle);
}

void HingeJoint::visit(FieldVisitor& v) {
  Joint::visit(v);
  v.field("useLimits", useLimits);
  v.field("limits", limits);
  v.field("useSpring", useSpring);
  v.field("spring", spring);
  // Both switches may be on together; hingeDriveRows then drives with the motor and leaves the
  // spring out.
  v.field("useMotor", useMotor);
  v.field("motor", motor);
}

}  // namespace engine
