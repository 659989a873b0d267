#pragma once
// The tracking step that PositionTracker and TransformTracker share: pose reads, the two PD
// controllers, the force and torque masks, the snap and the push at the attach point, written
// once. Each tracker keeps its own fields and names; a small view of it (TrackerFields below)
// tells the step which field is which, and where the two trackers' conventions differ, which
// one applies. The view reads the component's fields in place (nothing is copied per step).
//
// Runs in the physics step; allocates nothing and searches nothing.
#include "core/PDController.h"
#include "core/TrackingMath.h"
#include "engine/math/LaneVec.h"
#include "engine/math/RotationError.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <cmath>
#include <concepts>

// How a force measured in local mode reaches world space.
enum class LocalForceFrame {
  // Turned from the parent's frame into world space as soon as it is computed, so the stored
  // force is in world space (PositionTracker).
  Parent,
  // Stored as computed; turned by the object's own rotation when it is applied, and only when
  // there is no attach point (TransformTracker).
  OwnRotationOnApply,
};

// The frame in which the torque axis masks (rotX, rotY, rotZ) act.
enum class TorqueMaskFrame {
  AttachElseBody,  // the attach point's frame when there is one, else the body's (PositionTracker)
  Body,            // always the body's frame (TransformTracker)
};

// A tracker as the shared step sees it: a view over one component that names its settings, its
// state and its conventions. Settings a tracker does not have are constants of its view (a
// tracker without a force mask keeps every axis, one without a strength applies 1).
template <class F>
concept TrackerFields = requires(const F& f) {
  { F::localForce } -> std::convertible_to<LocalForceFrame>;
  { F::torqueMask } -> std::convertible_to<TorqueMaskFrame>;
  // --- settings ---
  { f.active() } -> std::same_as<bool>;
  { f.rigid() } -> std::same_as<engine::Ref<engine::Rigidbody>&>;
  { f.target() } -> std::same_as<engine::Transform*>;      // what to follow (null: idle)
  { f.attach() } -> std::same_as<engine::Transform*>;      // point on the body that meets it
  { f.ignoreAxis() } -> std::same_as<engine::Transform*>;  // set: half the torque about its z only
  { f.tensor() } -> std::same_as<float>;  // > 0 (finite): inertia forced to (t, t, t) kg m^2
  { f.local() } -> std::same_as<bool>;    // local positions and rotations (parent space)
  { f.trackPosition() } -> std::same_as<bool>;
  { f.trackRotation() } -> std::same_as<bool>;
  { f.manualSetQuaternion() } -> std::same_as<bool>;  // without attach: keep targetQuaternion
  { f.forceTimesMass() } -> std::same_as<bool>;
  { f.rotationGainTimesMass() } -> std::same_as<bool>;
  { f.forceX() } -> std::same_as<bool>;  // force axes kept, body frame
  { f.forceY() } -> std::same_as<bool>;
  { f.forceZ() } -> std::same_as<bool>;
  { f.rotX() } -> std::same_as<bool>;  // torque axes kept, in the frame torqueMask names
  { f.rotY() } -> std::same_as<bool>;
  { f.rotZ() } -> std::same_as<bool>;
  { f.positionProportional() } -> std::same_as<float>;  // per metre
  { f.positionDerivative() } -> std::same_as<float>;    // per m/s
  { f.rotationProportional() } -> std::same_as<float>;  // per degree
  { f.rotationDerivative() } -> std::same_as<float>;    // per degree/s
  { f.strength() } -> std::same_as<float>;  // scales what is applied, not the read-backs; [0, 1]
  { f.maxError() } -> std::same_as<float>;  // m; beyond it the body is placed on the target (<= 0: never)
  // --- state ---
  { f.lastActive() } -> std::same_as<bool&>;
  { f.positionPD() } -> std::same_as<PDController&>;
  { f.rotationPD() } -> std::same_as<PDController&>;
  { f.targetQuaternion() } -> std::same_as<engine::Quat&>;  // compared orientation
  { f.positionError() } -> std::same_as<engine::Vec3&>;     // target minus tracked point (m)
  // Force (N) after mass scaling and masking, before strength: world space, or the local-mode
  // value before its turn under LocalForceFrame::OwnRotationOnApply.
  { f.force() } -> std::same_as<engine::Vec3&>;
  // Torque before strength: body frame after masking when rotation is tracked, else the
  // controller output in world space; zero when there is no usable compared orientation.
  { f.torque() } -> std::same_as<engine::Vec3&>;
};

namespace tracking {

// The start of a step: looks the body up again on the tracker's object while none is set, arms
// both controllers when active differs from lastActive (then stores it), and returns the body
// when there is something to track (target set, active, body present), else null.
template <TrackerFields F>
engine::Rigidbody* beginStep(engine::Component& tracker, const F& f);

// One tracking step of `body`, whose tracker sits on `self`; h is the physics step length (s)
// at the time of the call.
//  1. tensor; position error at the tracked point (attach or self), local or world;
//  2. force = positionPD(error), turned (LocalForceFrame::Parent), mass-scaled, body-frame masked;
//  3. with trackPosition: the force times strength at the attach point (else the centre of
//     mass), then the snap onto the target beyond maxError (arming both controllers);
//  4. compared orientation refreshed; rotation error in degrees (turned through the parent in
//     local mode); torque = rotationPD(error);
//  5. with trackRotation: the half z-axis torque, the axis masks, and the torque times strength.
// A non-finite force or torque is never applied: its controller is armed instead.
template <TrackerFields F>
void step(engine::Rigidbody& body, engine::Transform& self, float h, const F& f);

// --- definitions (templates: each tracker's conventions and missing settings are constants of
// its view, so its step carries no branch of the other tracker's conventions; inlined into the
// tracker's own update, where the view's fields are read straight off the component) ---

template <TrackerFields F>
[[gnu::always_inline]] inline engine::Rigidbody* beginStep(engine::Component& tracker, const F& f) {
  engine::Ref<engine::Rigidbody>& rigid = f.rigid();
  engine::Rigidbody* body = rigid.get();
  if (!body) {
    body = tracker.gameObject().getComponent<engine::Rigidbody>();
    rigid = body;
  }
  const bool active = f.active();
  if (f.lastActive() != active) {
    f.positionPD().ResetController();
    f.rotationPD().ResetController();
  }
  f.lastActive() = active;
  if (!f.target() || !active) return nullptr;
  return body;
}

template <TrackerFields F>
[[gnu::always_inline]] inline void step(engine::Rigidbody& body, engine::Transform& self, float h,
                                        const F& f) {
  // Vectors and rotations are lane values (LaneVec3, LaneQuat: the Vec3 / Quat operators and
  // bits) from the pose reads to the body calls: the chain stays in vector registers.
  using engine::Quat;
  using engine::Transform;
  using engine::Vec3;
  using V = engine::LaneVec3;
  using R = engine::LaneQuat;
  const float tensor = f.tensor();
  if (tensor > 0.0f && std::isfinite(tensor)) {
    const Vec3 t{tensor, tensor, tensor};
    if (body.inertiaTensor() != t) body.setInertiaTensor(t);
  }

  const Transform& target = *f.target();
  Transform* const attach = f.attach();
  Transform* const parent = self.parent();
  const bool local = f.local();
  // The body's frame is its transform's pose: physics wrote it back after the last step, and a
  // user write since then is where the body will be teleported. It is usually `self`.
  Transform& bodyT = body.transform();
  const Transform& tracked = attach ? *attach : self;
  PDController& positionPD = f.positionPD();
  PDController& rotationPD = f.rotationPD();

  // --- position ---
  // In world mode the tracked point's position is read once: the error and the lever arm of a
  // push at the attach point are the same pose (nothing moves in between).
  V trackedPos, err;
  if (local) {
    err = V(target.localPosition()) - V(tracked.localPosition());
  } else {
    trackedPos = tracked.position();
    err = V(target.position()) - trackedPos;
  }
  err.store(f.positionError());

  V force = positionPD.CalculatePD(err, f.positionProportional(), f.positionDerivative(), h);
  if (F::localForce == LocalForceFrame::Parent && local && parent) force = R(parent->rotation()) * force;
  if (f.forceTimesMass()) force = force * body.mass();
  if (!f.forceX() || !f.forceY() || !f.forceZ()) {
    const R bodyRot = bodyT.rotation();
    force = fromFrame(bodyRot, maskAxes(toFrame(bodyRot, force), f.forceX(), f.forceY(), f.forceZ()));
  }
  force.store(f.force());

  if (f.trackPosition()) {
    V push = force * f.strength();
    if (F::localForce == LocalForceFrame::OwnRotationOnApply && local && !attach) push = R(self.rotation()) * push;
    if (!push.isFinite()) {
      // Bad input (a non-finite target or gain) must not reach the body; re-prime once it clears.
      positionPD.ResetController();
    } else if (!push.isZero()) {
      if (attach) body.addForceAtPosition(push.vec3(), local ? attach->position() : trackedPos.vec3());
      else body.addForce(push.vec3());
    }
    const float maxError = f.maxError();
    if (maxError > 0.0f && err.magnitude() > maxError) {
      const Vec3 goal = target.position();
      if (goal.isFinite()) {
        // Placed, not pulled: the transform write teleports the body, keeping rotation and
        // velocities; both controllers re-prime on the new error.
        bodyT.setPosition(goal);
        positionPD.ResetController();
        rotationPD.ResetController();
      }
    }
  }

  // --- rotation (its poses are read after a snap, which rewrites the body's pose) ---
  Quat& compared = f.targetQuaternion();
  R attachRot, selfRot;
  bool haveSelfRot = false;  // selfRot holds this object's world rotation
  if (attach) {
    attachRot = attach->rotation();
    if (local) compared = attach->localRotation();
    else attachRot.store(compared);
  } else if (!f.manualSetQuaternion()) {
    if (local) {
      compared = self.localRotation();
    } else {
      selfRot = self.rotation();
      haveSelfRot = true;
      selfRot.store(compared);
    }
  }

  V error;
  if (!engine::rotationErrorDegrees(R(local ? target.localRotation() : target.rotation()), R(compared), error)) {
    // No usable compared orientation (a zero targetQuaternion): no rotation error, no torque.
    // The controller is armed so the first usable step primes it instead of kicking.
    f.torque() = {};
    rotationPD.ResetController();
    return;
  }
  if (local && parent) error = R(parent->rotation()) * error;

  const float pk = f.rotationGainTimesMass() ? f.rotationProportional() * body.mass() : f.rotationProportional();
  V torque = rotationPD.CalculatePD(error, pk, f.rotationDerivative(), h);
  if (!f.trackRotation()) {
    torque.store(f.torque());
    return;
  }

  if (const Transform* axisT = f.ignoreAxis()) {
    const R r = axisT->rotation();
    torque = fromFrame(r, V::of(0, 0, toFrame(r, torque).z() * 0.5f));
  }
  // The torque is read back in the body's frame; the body receives the same torque in world
  // space. A mask that keeps every axis is skipped: turning into a frame and back would only
  // add rounding. The body's rotation is the one read above when the body sits on this object.
  const bool rx = f.rotX(), ry = f.rotY(), rz = f.rotZ();
  const R bodyRot = (haveSelfRot && &bodyT == &self) ? selfRot : R(bodyT.rotation());
  V worldTorque;
  if (rx && ry && rz) {
    worldTorque = torque;
    torque = toFrame(bodyRot, worldTorque);
  } else if (F::torqueMask == TorqueMaskFrame::AttachElseBody && attach) {
    worldTorque = fromFrame(attachRot, maskAxes(toFrame(attachRot, torque), rx, ry, rz));
    torque = toFrame(bodyRot, worldTorque);
  } else {
    torque = maskAxes(toFrame(bodyRot, torque), rx, ry, rz);
    worldTorque = fromFrame(bodyRot, torque);
  }
  torque.store(f.torque());

  const V turn = worldTorque * f.strength();
  if (!turn.isFinite()) {
    rotationPD.ResetController();
    return;
  }
  if (!turn.isZero()) body.addTorque(turn.vec3());
}

}  // namespace tracking
