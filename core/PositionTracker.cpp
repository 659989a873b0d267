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

  // Vectors and rotations stay in four-lane form from the pose reads to the body calls (the
  // arithmetic is the Vec3/Quat arithmetic, lane by lane, at a fraction of the instructions).
  using namespace engine::f4;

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
  Float4 trackedPos = zero();
  Float4 err;
  if (Local) {
    err = load3(target->localPosition()) - load3(tracked.localPosition());
  } else {
    trackedPos = load3(tracked.position());
    err = load3(target->position()) - trackedPos;
  }
  store3(PositionError, err);

  Float4 force = positionPD.CalculatePD(err, PositionProportional, PositionDerivative, h);
  if (Local && parent) force = rotate(load4(parent->rotation()), force);
  if (massRelative) force = force * body->mass();
  if (!x || !y || !z) {
    const Float4 bodyRot = load4(bodyT.rotation());
    force = rotate(bodyRot, mask3(rotateInverse(bodyRot, force), x, y, z));
  }
  store3(Force, force);

  if (TrackPosition) {
    const Float4 f = force * multiply;
    if (!isFinite3(f)) {
      // Bad input (a non-finite target or gain) must not reach the body; re-prime once it clears.
      positionPD.ResetController();
    } else if (!isZero3(f)) {
      if (attach) body->addForceAtPosition(toVec3(f), Local ? attach->position() : toVec3(trackedPos));
      else body->addForce(toVec3(f));
    }
    if (maxError > 0.0f && length3(err) > maxError) {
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
  Float4 selfRot = zero();  // this object's world rotation, when read for the compared orientation
  bool haveSelfRot = false;
  Float4 attachRot = zero();  // world rotation of the attach point (when set), read once
  if (attach) {
    attachRot = load4(attach->rotation());
    if (Local) targetQuaternion = attach->localRotation();
    else store4(targetQuaternion, attachRot);
  } else if (!manualSetQuaternion) {
    if (Local) {
      targetQuaternion = self.localRotation();
    } else {
      selfRot = load4(self.rotation());
      haveSelfRot = true;
      store4(targetQuaternion, selfRot);
    }
  }

  Float4 error;
  if (!tracking::rotationErrorDegrees(load4(Local ? target->localRotation() : target->rotation()),
                                      load4(targetQuaternion), error)) {
    // No usable compared orientation (a zero targetQuaternion): no rotation error, no torque.
    // The controller is armed so the first usable step primes it instead of kicking.
    Torque = {};
    rotationPD.ResetController();
    return;
  }
  if (Local && parent) error = rotate(load4(parent->rotation()), error);

  const float pk = massRelative ? RotationProportional * body->mass() : RotationProportional;
  Float4 torque = rotationPD.CalculatePD(error, pk, RotationDerivative, h);
  if (!TrackRotation) {
    store3(Torque, torque);
    return;
  }

  if (const Transform* axisT = tracking::resolve(ignoreTransformAxis)) {
    const Float4 r = load4(axisT->rotation());
    torque = rotate(r, set(0, 0, lane2(rotateInverse(r, torque)) * 0.5f, 0));
  }
  const Float4 bodyRot = (haveSelfRot && &bodyT == &self) ? selfRot : load4(bodyT.rotation());
  // Torque is read back in the body's frame; the body receives the same torque in world space
  // (a body-relative torque turned with the pose at hand, which costs less than the body's own
  // relative call, which reads its pose back from the simulation). A mask that keeps every axis
  // is skipped: turning into the attach frame and back would only add rounding.
  Float4 worldTorque;
  if (rotX && rotY && rotZ) {
    worldTorque = torque;
    torque = rotateInverse(bodyRot, worldTorque);
  } else if (attach) {
    worldTorque = rotate(attachRot, mask3(rotateInverse(attachRot, torque), rotX, rotY, rotZ));
    torque = rotateInverse(bodyRot, worldTorque);
  } else {
    torque = mask3(rotateInverse(bodyRot, torque), rotX, rotY, rotZ);
    worldTorque = rotate(bodyRot, torque);
  }
  store3(Torque, torque);

  const Float4 t = worldTorque * multiply;
  if (!isFinite3(t)) {
    rotationPD.ResetController();
    return;
  }
  if (!isZero3(t)) body->addTorque(toVec3(t));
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
