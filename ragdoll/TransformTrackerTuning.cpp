/*
 * Lists every setting of the tracker record under its own member name, so one visitor pass covers
 * them all.
 */
#include "ragdoll/TransformTrackerTuning.h"

namespace ZovRagdoll {

void TransformTrackerTuning::visit(engine::FieldVisitor& v) {
  v.field("positionProportional", positionProportional);
  v.field("positionDerivative", positionDerivative);
  v.field("rotationProportional", rotationProportional);
  v.field("rotationDerivative", rotationDerivative);
  v.field("local", local);
  v.field("massRelative", massRelative);
  v.field("trackRotation", trackRotation);
  v.field("trackPosition", trackPosition);
  // This and tensor are also written at run time: multiply by the ragdoll's strength ramp, tensor
  // whenever a RagdollBone attaches its tracker.
  v.field("multiply", multiply);
  v.field("tensor", tensor);
  v.field("linearX", linearX);
  v.field("linearY", linearY);
  v.field("linearZ", linearZ);
  v.field("rotX", rotX);
  v.field("rotY", rotY);
  v.field("rotZ", rotZ);
  v.field("maxError", maxError);
  v.field("ignoreTransformAxis", ignoreTransformAxis);
}

}  // namespace ZovRagdoll
