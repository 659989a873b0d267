#include "core/TrackerStep.h"

#include "core/TrackingMath.h"
#include "engine/math/RotationError.h"
#include "engine/scene/GameObject.h"

#include <cmath>

using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

namespace tracking {

Rigidbody* beginStep(engine::Component& tracker, engine::Ref<Rigidbody>& rigid, bool active, bool& lastActive,
                     PDController& positionPD, PDController& rotationPD, const Transform* target) {
  Rigidbody* body = rigid.get();
  if (!body) {
    body = tracker.gameObject().getComponent<Rigidbody>();
    rigid = body;
  }
  if (lastActive != active) {
    positionPD.ResetController();
    rotationPD.ResetController();
  }
  lastActive = active;
  if (!target || !active) return nullptr;
  return body;
}

void step(Rigidbody& body, Transform& self, float h, const TrackerSettings& s, TrackerState& out) {
  if (s.tensor > 0.0f && std::isfinite(s.tensor)) {
    const Vec3 t{s.tensor, s.tensor, s.tensor};
    if (body.inertiaTensor() != t) body.setInertiaTensor(t);
  }

  const Transform& target = *s.target;
  Transform* const attach = s.attach;
  Transform* const parent = self.parent();
  // The body's frame is its transform's pose: physics wrote it back after the last step, and a
  // user write since then is where the body will be teleported. It is usually `self`.
  Transform& bodyT = body.transform();
  const Transform& tracked = attach ? *attach : self;

  // --- position ---
  // In world mode the tracked point's position is read once: the error and the lever arm of a
  // push at the attach point are the same pose (nothing moves in between).
  Vec3 trackedPos;
  if (s.local) {
    out.positionError = target.localPosition() - tracked.localPosition();
  } else {
    trackedPos = tracked.position();
    out.positionError = target.position() - trackedPos;
  }
  const Vec3 err = out.positionError;

  Vec3 force = out.positionPD.CalculatePD(err, s.positionProportional, s.positionDerivative, h);
  if (s.local && parent && s.localForce == LocalForceFrame::Parent) force = parent->rotation() * force;
  if (s.forceTimesMass) force = force * body.mass();
  if (!s.forceX || !s.forceY || !s.forceZ) {
    const Quat bodyRot = bodyT.rotation();
    force = fromFrame(bodyRot, maskAxes(toFrame(bodyRot, force), s.forceX, s.forceY, s.forceZ));
  }
  out.force = force;

  if (s.trackPosition) {
    Vec3 f = force * s.strength;
    if (s.local && !attach && s.localForce == LocalForceFrame::OwnRotationOnApply) f = self.rotation() * f;
    if (!f.isFinite()) {
      // Bad input (a non-finite target or gain) must not reach the body; re-prime once it clears.
      out.positionPD.ResetController();
    } else if (f != Vec3{}) {
      if (attach) body.addForceAtPosition(f, s.local ? attach->position() : trackedPos);
      else body.addForce(f);
    }
    if (s.maxError > 0.0f && err.magnitude() > s.maxError) {
      const Vec3 goal = target.position();
      if (goal.isFinite()) {
        // Placed, not pulled: the transform write teleports the body, keeping rotation and
        // velocities; both controllers re-prime on the new error.
        bodyT.setPosition(goal);
        out.positionPD.ResetController();
        out.rotationPD.ResetController();
      }
    }
  }

  // --- rotation (its poses are read after a snap, which rewrites the body's pose) ---
  Quat attachRot;
  if (attach) {
    attachRot = attach->rotation();
    out.targetQuaternion = s.local ? attach->localRotation() : attachRot;
  } else if (!s.manualSetQuaternion) {
    out.targetQuaternion = s.local ? self.localRotation() : self.rotation();
  }

  Vec3 error;
  if (!engine::rotationErrorDegrees(s.local ? target.localRotation() : target.rotation(), out.targetQuaternion,
                                    error)) {
    // No usable compared orientation (a zero targetQuaternion): no rotation error, no torque.
    // The controller is armed so the first usable step primes it instead of kicking.
    out.torque = {};
    out.rotationPD.ResetController();
    return;
  }
  if (s.local && parent) error = parent->rotation() * error;

  const float pk = s.rotationGainTimesMass ? s.rotationProportional * body.mass() : s.rotationProportional;
  Vec3 torque = out.rotationPD.CalculatePD(error, pk, s.rotationDerivative, h);
  if (!s.trackRotation) {
    out.torque = torque;
    return;
  }

  if (const Transform* axisT = s.ignoreAxis) {
    const Quat r = axisT->rotation();
    torque = fromFrame(r, {0, 0, toFrame(r, torque).z * 0.5f});
  }
  // The torque is read back in the body's frame; the body receives the same torque in world
  // space. A mask that keeps every axis is skipped: turning into a frame and back would only
  // add rounding.
  const Quat bodyRot = bodyT.rotation();
  Vec3 worldTorque;
  if (s.rotX && s.rotY && s.rotZ) {
    worldTorque = torque;
    torque = toFrame(bodyRot, worldTorque);
  } else if (attach && s.torqueMask == TorqueMaskFrame::AttachElseBody) {
    worldTorque = fromFrame(attachRot, maskAxes(toFrame(attachRot, torque), s.rotX, s.rotY, s.rotZ));
    torque = toFrame(bodyRot, worldTorque);
  } else {
    torque = maskAxes(toFrame(bodyRot, torque), s.rotX, s.rotY, s.rotZ);
    worldTorque = fromFrame(bodyRot, torque);
  }
  out.torque = torque;

  const Vec3 t = worldTorque * s.strength;
  if (!t.isFinite()) {
    out.rotationPD.ResetController();
    return;
  }
  if (t != Vec3{}) body.addTorque(t);
}

}  // namespace tracking
