#include "core/PositionTracker.h"

#include "core/TrackerStep.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

using engine::Rigidbody;
using engine::Transform;

void PositionTracker::InItTuning(const PDTuning& temp) {
  if (temp.TransTraget) TransTarget = temp.TransTraget;
  PositionProportional = temp.PositionProportional;
  PositionDerivative = temp.PositionDerivative;
  RotationProportional = temp.RotationProportional;
  RotationDerivative = temp.RotationDerivative;
}

void PositionTracker::InItTuning(const PDTuning& temp, engine::Ref<Transform> newTarget) {
  TransTarget = newTarget;
  PositionProportional = temp.PositionProportional;
  PositionDerivative = temp.PositionDerivative;
  RotationProportional = temp.RotationProportional;
  RotationDerivative = temp.RotationDerivative;
}

void PositionTracker::InItTuning(const PDTuning& temp, engine::Ref<Transform> newTarget,
                                 engine::Ref<Transform> newAttach) {
  Attach = newAttach;
  InItTuning(temp, newTarget);
}

void PositionTracker::ResetTracker() {
  positionPD.ResetController();
  rotationPD.ResetController();
}

void PositionTracker::onFirstUpdate() {
  positionPD = PDController{};
  rotationPD = PDController{};
  if (!rigid) rigid = gameObject().getComponent<Rigidbody>();
}

void PositionTracker::onPhysicsStep() { UpdateTracker(); }

void PositionTracker::UpdateTracker() {
  Rigidbody* body = tracking::beginStep(*this, rigid, Active, lastActive, positionPD, rotationPD, TransTarget.get());
  if (!body) return;

  // NaN compares false both ways; it becomes 0 (no strength) rather than poisoning the force.
  if (!(multiply >= 0.0f)) multiply = 0.0f;
  if (multiply > 1.0f) multiply = 1.0f;

  const TrackerSettings settings{
      .target = TransTarget.get(),
      .attach = Attach.get(),
      .ignoreAxis = ignoreTransformAxis.get(),
      .tensor = Tensor,
      .local = Local,
      .trackPosition = TrackPosition,
      .trackRotation = TrackRotation,
      .manualSetQuaternion = manualSetQuaternion,
      .forceTimesMass = massRelative,
      .rotationGainTimesMass = massRelative,
      .forceX = x,
      .forceY = y,
      .forceZ = z,
      .rotX = rotX,
      .rotY = rotY,
      .rotZ = rotZ,
      .positionProportional = PositionProportional,
      .positionDerivative = PositionDerivative,
      .rotationProportional = RotationProportional,
      .rotationDerivative = RotationDerivative,
      .strength = multiply,
      .maxError = maxError,
      .localForce = LocalForceFrame::Parent,
      .torqueMask = TorqueMaskFrame::AttachElseBody,
  };
  TrackerState state{positionPD, rotationPD, targetQuaternion, PositionError, Force, Torque};
  // The step length is read now: it may have changed since the last step.
  tracking::step(*body, transform(), world().time().fixedDeltaTime(), settings, state);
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
