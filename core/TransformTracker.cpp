/*
 * Binds the shared tracking step to this component. A small view hands the component's settings,
 * controllers and read-backs to tracking::beginStep and tracking::step, which change them in
 * place. beginStep runs first and yields a body only when there is something to track; the step
 * then computes and applies force and torque. The tuning overloads may be called between steps:
 * they change targets and gains but leave both controllers' state as it was, so a caller that
 * wants a fresh start calls ResetTracker as well.
 */
#include "core/TransformTracker.h"

#include "core/TrackerStep.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

using engine::Rigidbody;
using engine::Transform;

void TransformTracker::InItTuning(const PDTuning& temp) {
  // An empty TransTraget keeps the current target, so a tuning that carries only gains does not
  // idle the tracker.
  if (temp.TransTraget) target = temp.TransTraget;
  positionProportional = temp.PositionProportional;
  positionDerivative = temp.PositionDerivative;
  rotationProportional = temp.RotationProportional;
  rotationDerivative = temp.RotationDerivative;
}

void TransformTracker::InItTuning(const PDTuning& temp, engine::Ref<Transform> newTarget) {
  // temp.TransTraget is ignored here. An empty newTarget idles the tracker, because beginStep
  // returns null without a target.
  target = newTarget;
  positionProportional = temp.PositionProportional;
  positionDerivative = temp.PositionDerivative;
  rotationProportional = temp.RotationProportional;
  rotationDerivative = temp.RotationDerivative;
}

void TransformTracker::InItTuning(const PDTuning& temp, engine::Ref<Transform> newTarget,
                                  engine::Ref<Transform> newAttach) {
  // An empty newAttach clears the old one: the step then measures from this object's transform and
  // pushes with addForce instead of at a point.
  attach = newAttach;
  InItTuning(temp, newTarget);
}

void TransformTracker::ResetTracker() {
  // The read-backs (positionError, force, torque) are not cleared; they keep their last values
  // until the next step writes them.
  positionPD.ResetController();
  rotationPD.ResetController();
}

void TransformTracker::onFirstUpdate() {
  // Discards whatever state the controllers held before the first update, so tracking starts
  // armed.
  positionPD = PDController{};
  rotationPD = PDController{};
  // An assigned body is kept. If the lookup finds none, beginStep repeats it on later steps.
  if (!rigid) rigid = gameObject().getComponent<Rigidbody>();
}

namespace {

// TransformTracker's fields as the shared step names them, with the conventions that set it
// apart: massRelative false scales the force by the mass and the rotation gain never; a local
// force is turned by the object's own rotation when it is applied (without an attach point);
// torque masks act in the body's frame; no strength, no snap and no force mask.
struct Fields {
  // Held by reference, so the const accessors below can still return mutable references into the
  // component. The view must not outlive the tracker; onPhysicsStep builds it on the stack for one
  // call.
  TransformTracker& t;
  static constexpr LocalForceFrame localForce = LocalForceFrame::OwnRotationOnApply;
  static constexpr TorqueMaskFrame torqueMask = TorqueMaskFrame::Body;
  bool active() const { return t.active; }
  engine::Ref<Rigidbody>& rigid() const { return t.rigid; }
  Transform* target() const { return t.target.get(); }
  Transform* attach() const { return t.attach.get(); }
  Transform* ignoreAxis() const { return t.ignoreTransformAxis.get(); }
  float tensor() const { return t.tensor; }
  bool local() const { return t.local; }
  bool trackPosition() const { return t.trackPosition; }
  bool trackRotation() const { return t.trackRotation; }
  bool manualSetQuaternion() const { return t.manualSetQuaternion; }
  // With a mass of 2 kg and a controller output of 30, massRelative false stores a force of 60 and
  // true stores 30.
  bool forceTimesMass() const { return !t.massRelative; }
  bool rotationGainTimesMass() const { return false; }
  // With all three axes kept, the step skips the body-frame mask and its two rotations.
  bool forceX() const { return true; }
  bool forceY() const { return true; }
  bool forceZ() const { return true; }
  bool rotX() const { return t.rotX; }
  bool rotY() const { return t.rotY; }
  bool rotZ() const { return t.rotZ; }
  float positionProportional() const { return t.positionProportional; }
  float positionDerivative() const { return t.positionDerivative; }
  float rotationProportional() const { return t.rotationProportional; }
  float rotationDerivative() const { return t.rotationDerivative; }
  float strength() const { return 1.0f; }
  // Zero fails the step's maxError > 0 test, so the body is pulled over any distance and never
  // placed on the target.
  float maxError() const { return 0.0f; }
  bool& lastActive() const { return t.lastActive; }
  PDController& positionPD() const { return t.positionPD; }
  PDController& rotationPD() const { return t.rotationPD; }
  engine::Quat& targetQuaternion() const { return t.targetQuaternion; }
  engine::Vec3& positionError() const { return t.positionError; }
  engine::Vec3& force() const { return t.force; }
  engine::Vec3& torque() const { return t.torque; }
};

}  // namespace

void TransformTracker::onPhysicsStep() {
  const Fields fields{*this};
  // Called even while inactive: beginStep records the change of active in lastActive and arms the
  // controllers for it.
  Rigidbody* body = tracking::beginStep(*this, fields);
  if (!body) return;
  tracking::step(*body, transform(), world().time().fixedDeltaTime(), fields);  // h read now
}

void TransformTracker::visit(engine::FieldVisitor& v) {
  v.field("active", active);
  v.state("lastActive", lastActive);
  v.field("rigid", rigid);
  v.field("tensor", tensor);
  v.field("massRelative", massRelative);
  v.field("local", local);
  v.field("trackRotation", trackRotation);
  v.field("trackPosition", trackPosition);
  v.field("ignoreTransformAxis", ignoreTransformAxis);
  v.field("rotX", rotX);
  v.field("rotY", rotY);
  v.field("rotZ", rotZ);
  v.field("manualSetQuaternion", manualSetQuaternion);
  v.field("positionProportional", positionProportional);
  v.field("positionDerivative", positionDerivative);
  v.field("rotationProportional", rotationProportional);
  v.field("rotationDerivative", rotationDerivative);
  // Visited as a field although the step overwrites it, because with manualSetQuaternion set and
  // no attach point the given value is what the target is compared with.
  v.field("targetQuaternion", targetQuaternion);
  v.state("positionError", positionError);
  v.state("positionPD", positionPD);
  v.state("rotationPD", rotationPD);
  v.field("target", target);
  v.field("attach", attach);
  v.state("force", force);
  v.state("torque", torque);
  v.method("ResetTracker", this, &TransformTracker::ResetTracker);
}
