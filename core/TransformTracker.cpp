#include "core/TransformTracker.h"

#include "core/TrackingMath.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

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

void TransformTracker::onPhysicsStep() { step(); }

void TransformTracker::step() {
  // The body is looked up again on this object for as long as none is set.
  Rigidbody* body = rigid.get();
  if (!body) {
    body = gameObject().getComponent<Rigidbody>();
    rigid = body;
  }

  if (lastActive != active) ResetTracker();
  lastActive = active;

  Transform* goal = target.get();
  if (!goal || !active || !body) return;

  if (tensor > 0.0f && std::isfinite(tensor)) {
    const Vec3 t{tensor, tensor, tensor};
    if (body->inertiaTensor() != t) body->setInertiaTensor(t);
  }

  const float h = world().time().fixedDeltaTime();  // read now: it may change at run time
  Transform& self = transform();
  Transform* at = tracking::resolve(attach);
  const Transform& tracked = at ? *at : self;
  positionError = local ? goal->localPosition() - tracked.localPosition()
                        : goal->position() - tracked.position();

  force = positionPD.CalculatePD(positionError, positionProportional, positionDerivative, h);
  if (!massRelative) force *= body->mass();

  if (trackPosition) {
    const Vec3 f = (!at && local) ? self.transformDirection(force) : force;
    if (!f.isFinite()) {
      positionPD.ResetController();  // never feed a non-finite force to the body
    } else if (f != Vec3{}) {
      if (at) body->addForceAtPosition(f, at->position());
      else body->addForce(f);
    }
  }

  if (at) targetQuaternion = local ? at->localRotation() : at->rotation();
  else if (!manualSetQuaternion) targetQuaternion = local ? self.localRotation() : self.rotation();

  Vec3 error;
  if (!tracking::rotationErrorDegrees(local ? goal->localRotation() : goal->rotation(), targetQuaternion,
                                      error)) {
    torque = {};  // no usable compared orientation: no rotation error, no torque
    rotationPD.ResetController();
    return;
  }
  if (local) {
    if (Transform* parent = self.parent()) error = parent->transformDirection(error);
  }
  torque = rotationPD.CalculatePD(error, rotationProportional, rotationDerivative, h);
  if (!trackRotation) return;

  if (const Transform* axisT = tracking::resolve(ignoreTransformAxis)) {
    const Quat r = axisT->rotation();
    torque = tracking::fromFrame(r, {0, 0, tracking::toFrame(r, torque).z * 0.5f});
  }
  // The body's frame is its transform's pose (physics writes it back after every step). The
  // torque is read back in that frame and applied as the same torque in world space.
  const Quat bodyRot = body->transform().rotation();
  Vec3 world = torque;
  torque = tracking::toFrame(bodyRot, torque);
  if (!rotX || !rotY || !rotZ) {
    torque = tracking::maskAxes(torque, rotX, rotY, rotZ);
    world = tracking::fromFrame(bodyRot, torque);
  }
  if (!world.isFinite()) {
    rotationPD.ResetController();
    return;
  }
  if (world.sqrMagnitude() > 0.0f) body->addTorque(world);
}

void TransformTracker::visit(engine::FieldVisitor& v) {
  v.field("active", active);
  v.field("lastActive", lastActive);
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
  v.field("positionError", positionError);
  v.field("positionPD", positionPD);
  v.field("rotationPD", rotationPD);
  v.field("target", target);
  v.field("attach", attach);
  v.field("force", force);
  v.field("torque", torque);
  v.method("ResetTracker", this, &TransformTracker::ResetTracker);
}
