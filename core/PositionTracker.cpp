#include "core/PositionTracker.h"

#include "core/TrackingMath.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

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
  // The body is looked up again on this object for as long as none is set.
  Rigidbody* body = rigid.get();
  if (!body) {
    body = gameObject().getComponent<Rigidbody>();
    rigid = body;
  }

  if (lastActive != Active) ResetTracker();
  lastActive = Active;

  Transform* target = TransTarget.get();
  if (!target || !Active || !body) return;

  if (Tensor > 0.0f && std::isfinite(Tensor)) {
    const Vec3 t{Tensor, Tensor, Tensor};
    if (body->inertiaTensor() != t) body->setInertiaTensor(t);
  }

  // NaN compares false both ways; it becomes 0 (no strength) rather than poisoning the force.
  if (!(multiply >= 0.0f)) multiply = 0.0f;
  if (multiply > 1.0f) multiply = 1.0f;

  // The step length is read now: it may have changed since the last step.
  const float h = world().time().fixedDeltaTime();
  Transform& self = transform();
  Transform* parent = self.parent();
  Transform* attach = tracking::resolve(Attach);
  // The body's frame is its transform's pose: physics wrote it back after the last step and a
  // user write since then is where the body will be teleported (and is cheaper to read). It is
  // usually this object's own transform, whose rotation then serves both uses.
  Transform& bodyT = body->transform();
  const Transform& tracked = attach ? *attach : self;
  // World position of the tracked point, read once: in world mode the error and the lever arm of
  // the force at the attach point are the same pose (nothing moves in between).
  Vec3 trackedPos;
  if (Local) {
    PositionError = target->localPosition() - tracked.localPosition();
  } else {
    trackedPos = tracked.position();
    PositionError = target->position() - trackedPos;
  }

  Force = positionPD.CalculatePD(PositionError, PositionProportional, PositionDerivative, h);
  if (Local && parent) Force = parent->transformDirection(Force);
  if (massRelative) Force *= body->mass();
  if (!x || !y || !z) {
    const Quat bodyRot = bodyT.rotation();
    Force = tracking::fromFrame(bodyRot, tracking::maskAxes(tracking::toFrame(bodyRot, Force), x, y, z));
  }

  if (TrackPosition) {
    const Vec3 f = Force * multiply;
    if (!tracking::isFiniteVec(f)) {
      // Bad input (a non-finite target or gain) must not reach the body; re-prime once it clears.
      positionPD.ResetController();
    } else if (f != Vec3{}) {
      if (attach) body->addForceAtPosition(f, Local ? attach->position() : trackedPos);
      else body->addForce(f);
    }
    if (maxError > 0.0f && PositionError.magnitude() > maxError) {
      const Vec3 goal = target->position();
      if (goal.isFinite()) {
        // Placed, not pulled: the transform write teleports the body, keeping rotation and
        // velocities; both controllers re-prime on the new error.
        bodyT.setPosition(goal);
        ResetTracker();
      }
    }
  }

  // --- rotation (its poses are read after a snap, which rewrites the body's pose) ---
  Quat selfRot;  // this object's world rotation, when read for the compared orientation
  bool haveSelfRot = false;
  Quat attachRot;  // world rotation of the attach point (when set), read once
  if (attach) {
    attachRot = attach->rotation();
    targetQuaternion = Local ? attach->localRotation() : attachRot;
  } else if (!manualSetQuaternion) {
    if (Local) {
      targetQuaternion = self.localRotation();
    } else {
      selfRot = self.rotation();
      haveSelfRot = true;
      targetQuaternion = selfRot;
    }
  }

  Vec3 error;
  if (!tracking::rotationErrorDegrees(Local ? target->localRotation() : target->rotation(), targetQuaternion,
                                      error)) {
    // No usable compared orientation (a zero targetQuaternion): no rotation error, no torque.
    // The controller is armed so the first usable step primes it instead of kicking.
    Torque = {};
    rotationPD.ResetController();
    return;
  }
  if (Local && parent) error = parent->transformDirection(error);

  const float pk = massRelative ? RotationProportional * body->mass() : RotationProportional;
  Torque = rotationPD.CalculatePD(error, pk, RotationDerivative, h);
  if (!TrackRotation) return;

  if (const Transform* axisT = tracking::resolve(ignoreTransformAxis)) {
    const Quat r = axisT->rotation();
    Torque = tracking::fromFrame(r, {0, 0, tracking::toFrame(r, Torque).z * 0.5f});
  }
  const Quat bodyRot = (haveSelfRot && &bodyT == &self) ? selfRot : bodyT.rotation();
  // Torque is read back in the body's frame; the body receives the same torque in world space
  // (a body-relative torque turned with the pose at hand, which costs less than the body's own
  // relative call, which reads its pose back from the simulation). A mask that keeps every axis
  // is skipped: turning into the attach frame and back would only add rounding.
  const bool allAxes = rotX && rotY && rotZ;
  Vec3 worldTorque;
  if (allAxes) {
    worldTorque = Torque;
    Torque = tracking::toFrame(bodyRot, worldTorque);
  } else if (attach) {
    worldTorque =
        tracking::fromFrame(attachRot, tracking::maskAxes(tracking::toFrame(attachRot, Torque), rotX, rotY, rotZ));
    Torque = tracking::toFrame(bodyRot, worldTorque);
  } else {
    Torque = tracking::maskAxes(tracking::toFrame(bodyRot, Torque), rotX, rotY, rotZ);
    worldTorque = tracking::fromFrame(bodyRot, Torque);
  }

  const Vec3 t = worldTorque * multiply;
  if (!tracking::isFiniteVec(t)) {
    rotationPD.ResetController();
    return;
  }
  if (t != Vec3{}) body->addTorque(t);
}

void PositionTracker::visit(engine::FieldVisitor& v) {
  v.field("Active", Active);
  v.field("lastActive", lastActive);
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
  v.field("PositionError", PositionError);
  v.field("positionPD", positionPD);
  v.field("rotationPD", rotationPD);
  v.field("TransTarget", TransTarget);
  v.field("Attach", Attach);
  v.field("Force", Force);
  v.field("Torque", Torque);
  v.method("ResetTracker", this, &PositionTracker::ResetTracker);
}
