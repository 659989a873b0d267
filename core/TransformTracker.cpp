#include "core/TransformTracker.h"

#include "core/TrackerStep.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

using engine::Rigidbody;
using engine::Transform;

void TransformTracker::InItTuning(const PDTuning& temp) {
  if (temp.TransTraget) target = temp.TransTraget;
  positionProportional = temp.PositionProportional;
  positionDerivative = temp.PositionDerivative;
  rotationProportional = temp.RotationProportional;
  rotationDerivative = temp.RotationDerivative;
}

void TransformTracker::InItTuning(const PDTuning& temp, engine::Ref<Transform> newTarget) {
  target = newTarget;
  positionProportional = temp.PositionProportional;
  positionDerivative = temp.PositionDerivative;
  rotationProportional = temp.RotationProportional;
  rotationDerivative = temp.RotationDerivative;
}

void TransformTracker::InItTuning(const PDTuning& temp, engine::Ref<Transform> newTarget,
                                  engine::Ref<Transform> newAttach) {
  attach = newAttach;
  InItTuning(temp, newTarget);
}

void TransformTracker::ResetTracker() {
  positionPD.ResetController();
  rotationPD.ResetController();
}

void TransformTracker::onFirstUpdate() {
  positionPD = PDController{};
  rotationPD = PDController{};
  if (!rigid) rigid = gameObject().getComponent<Rigidbody>();
}

void TransformTracker::onPhysicsStep() {
  Rigidbody* body = tracking::beginStep(*this, rigid, active, lastActive, positionPD, rotationPD, target.get());
  if (!body) return;
  // The conventions that set this tracker apart: massRelative false scales the force by the
  // mass and the rotation gain never; a local force turns by the object's own rotation when it
  // is applied; torque masks act in the body's frame; no strength, no snap, no force mask.
  const TrackerSettings settings{
      .target = target.get(),
      .attach = attach.get(),
      .ignoreAxis = ignoreTransformAxis.get(),
      .tensor = tensor,
      .local = local,
      .trackPosition = trackPosition,
      .trackRotation = trackRotation,
      .manualSetQuaternion = manualSetQuaternion,
      .forceTimesMass = !massRelative,
      .rotationGainTimesMass = false,
      .rotX = rotX,
      .rotY = rotY,
      .rotZ = rotZ,
      .positionProportional = positionProportional,
      .positionDerivative = positionDerivative,
      .rotationProportional = rotationProportional,
      .rotationDerivative = rotationDerivative,
      .localForce = LocalForceFrame::OwnRotationOnApply,
      .torqueMask = TorqueMaskFrame::Body,
  };
  TrackerState state{positionPD, rotationPD, targetQuaternion, positionError, force, torque};
  tracking::step(*body, transform(), world().time().fixedDeltaTime(), settings, state);  // h read now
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
