/*
 * Drives a rigid body towards a target once per physics step by handing the tracker's fields,
 * through an adapter, to the shared step code in tracking. A step first finds the body and arms
 * the controllers on a change of Active, then keeps the body's own inertia, bounds multiply and
 * applies force and torque. The inertia record is shared between trackers on one object: a later
 * one copies it instead of a forced tensor, and onDestroy gives it back.
 */
#include "core/PositionTracker.h"

#include "core/TrackerStep.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <cmath>

using engine::Rigidbody;
using engine::Transform;

void PositionTracker::InItTuning(const PDTuning& temp) {
  if (temp.TransTraget) TransTarget = temp.TransTraget;
  PositionProportional = temp.PositionProportional;
  PositionDerivative = temp.PositionDerivative;
  RotationProportional = temp.RotationProportional;
  RotationDerivative = temp.RotationDerivative;
}

// None of these overloads arms the controllers. If the new target moves the error by 1 m, a
// PositionDerivative of 10 with a 0.02 s step gives a derivative term of 10 * 1 / 0.02 = 500 for
// one step; calling ResetTracker after the switch suppresses that step.
void PositionTracker::InItTuning(const PDTuning& temp, engine::Ref<Transform> newTarget) {
  TransTarget = newTarget;
  PositionProportional = temp.PositionProportional;
  PositionDerivative = temp.PositionDerivative;
  RotationProportional = temp.RotationProportional;
  RotationDerivative = temp.RotationDerivative;
}

void PositionTracker::InItTuning(const PDTuning& temp, engine::Ref<Transform> newTarget,
                                 engine::Ref<Transform> newAttach) {
  // The two-argument overload then sets the target, so temp.TransTraget is ignored even when
  // newTarget is empty.
  Attach = newAttach;
  InItTuning(temp, newTarget);
}

void PositionTracker::ResetTracker() {
  positionPD.ResetController();
  rotationPD.ResetController();
}

void PositionTracker::onFirstUpdate() {
  // Fresh controllers are armed with a zero lastE, so earlier state is dropped and their next call
  // only primes them.
  positionPD = PDController{};
  rotationPD = PDController{};
  if (!rigid) rigid = gameObject().getComponent<Rigidbody>();
}

void PositionTracker::onPhysicsStep() { UpdateTracker(); }

namespace {

// PositionTracker's fields as the shared step names them, with its conventions: massRelative
// scales the force and the rotation gain, a local force is turned through the parent as soon as
// it is computed, torque masks act in the attach point's frame when there is one.
struct Fields {
  // Held by reference: settings are read from the tracker at the moment of each call, and the
  // accessors that return references let the step write its results and controller state straight
  // into the component.
  PositionTracker& t;
  static constexpr LocalForceFrame localForce = LocalForceFrame::Parent;
  static constexpr TorqueMaskFrame torqueMask = TorqueMaskFrame::AttachElseBody;
  bool active() const { return t.Active; }
  engine::Ref<Rigidbody>& rigid() const { return t.rigid; }
  Transform* target() const { return t.TransTarget.get(); }
  Transform* attach() const { return t.Attach.get(); }
  Transform* ignoreAxis() const { return t.ignoreTransformAxis.get(); }
  float tensor() const { return t.Tensor; }
  bool local() const { return t.Local; }
  bool trackPosition() const { return t.TrackPosition; }
  bool trackRotation() const { return t.TrackRotation; }
  bool manualSetQuaternion() const { return t.manualSetQuaternion; }
  bool forceTimesMass() const { return t.massRelative; }
  // Only the proportional gain is scaled: RotationProportional 1 on a 4 kg body acts as 4 while
  // RotationDerivative stays as set. The force is scaled whole, derivative part included.
  bool rotationGainTimesMass() const { return t.massRelative; }
  bool forceX() const { return t.x; }
  bool forceY() const { return t.y; }
  bool forceZ() const { return t.z; }
  bool rotX() const { return t.rotX; }
  bool rotY() const { return t.rotY; }
  bool rotZ() const { return t.rotZ; }
  float positionProportional() const { return t.PositionProportional; }
  float positionDerivative() const { return t.PositionDerivative; }
  float rotationProportional() const { return t.RotationProportional; }
  float rotationDerivative() const { return t.RotationDerivative; }
  float strength() const { return t.multiply; }
  float maxError() const { return t.maxError; }
  bool& lastActive() const { return t.lastActive; }
  PDController& positionPD() const { return t.positionPD; }
  PDController& rotationPD() const { return t.rotationPD; }
  engine::Quat& targetQuaternion() const { return t.targetQuaternion; }
  engine::Vec3& positionError() const { return t.PositionError; }
  engine::Vec3& force() const { return t.Force; }
  engine::Vec3& torque() const { return t.Torque; }
};

}  // namespace

PositionTracker::BodyInertia PositionTracker::ownInertia(const Rigidbody& body) {
  // The first tracker that qualifies supplies its record. With one tracker already forcing 0.1 on
  // an automatic body, a second one asking here gets "automatic", not 0.1. A tracker making its
  // own first record is skipped, as its kept flag is still false.
  for (const auto& c : body.gameObject().components())
    if (const auto* t = dynamic_cast<const PositionTracker*>(c.get()); t && t->rigid.get() == &body && t->forcesInertia())
      return t->ownInertia_;
  return {body.automaticInertiaTensor(), body.inertiaTensor()};
}

void PositionTracker::restoreInertia(Rigidbody& body, const BodyInertia& inertia) {
  if (inertia.automatic)
    body.resetInertiaTensor();
  else
    body.setInertiaTensor(inertia.tensor);
}

bool PositionTracker::forcesInertia() const {
  return ownInertiaKept_ && Active && Tensor > 0.0f && std::isfinite(Tensor) && isActiveAndEnabled();
}

void PositionTracker::onDestroy() {
  Rigidbody* body = rigid.get();
  // Without a record this tracker has not forced a tensor, so there is nothing to give back.
  if (!ownInertiaKept_ || !body) return;
  ownInertiaKept_ = false;
  const engine::Vec3 forced{Tensor, Tensor, Tensor};
  if (!body->automaticInertiaTensor() && body->inertiaTensor() == forced) restoreInertia(*body, ownInertia_);
}

void PositionTracker::UpdateTracker() {
  const Fields fields{*this};
  // Must run before any early return: it also looks up a missing body and notices a change of
  // Active, which has to happen while tracking is off too. It yields null without a target,
  // without a body or while inactive, and then neither the inertia record nor multiply is touched.
  Rigidbody* body = tracking::beginStep(*this, fields);
  if (!body) return;
  // Kept once, before the first step that forces the tensor: a later record would be the
  // forced value itself.
  if (!ownInertiaKept_ && Tensor > 0.0f && std::isfinite(Tensor)) {
    ownInertia_ = ownInertia(*body);
    ownInertiaKept_ = true;
  }
  // NaN compares false both ways; it becomes 0 (no strength) rather than poisoning the force.
  if (!(multiply >= 0.0f)) multiply = 0.0f;
  // Both bounds are written to the field before the step because the step reads its strength from
  // there: 1.7 becomes 1, -0.3 becomes 0.
  if (multiply > 1.0f) multiply = 1.0f;
  // The step length is read now: it may have changed since the last step.
  tracking::step(*body, transform(), world().time().fixedDeltaTime(), fields);
}

void PositionTracker::visit(engine::FieldVisitor& v) {
  v.field("Active", Active);
  v.state("lastActive", lastActive);
  v.field("rigid", rigid);
  v.field("Tensor", Tensor);
  v.field("massRelative", massRelative);
  v.field("Local", Local);
  v.field("TrackRotation", TrackRotation);
  v.field("TrackPosition", TrackPosition);
  v.field("ignoreTransformAxis", ignoreTransformAxis);
  v.field("x", x);
  v.field("y", y);
  v.field("z", z);
  v.field("rotX", rotX);
  v.field("rotY", rotY);
  v.field("rotZ", rotZ);
  v.field("manualSetQuaternion", manualSetQuaternion);
  v.field("PositionProportional", PositionProportional);
  v.field("PositionDerivative", PositionDerivative);
  v.field("RotationProportional", RotationProportional);
  v.field("RotationDerivative", RotationDerivative);
  v.field("multiply", multiply);
  v.field("maxError", maxError);
  v.field("targetQuaternion", targetQuaternion);
  v.state("PositionError", PositionError);
  v.state("positionPD", positionPD);
  v.state("rotationPD", rotationPD);
  v.field("TransTarget", TransTarget);
  v.field("Attach", Attach);
  v.state("Force", Force);
  v.state("Torque", Torque);
  v.method("ResetTracker", this, &PositionTracker::ResetTracker);
}
