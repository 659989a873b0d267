#pragma once
// The tracking step that PositionTracker and TransformTracker share: pose reads, the two PD
// controllers, the force and torque masks, the snap and the push at the attach point, written
// once. Each tracker keeps its own fields and names and maps them onto TrackerSettings (what a
// step reads) and TrackerState (the controllers and read-backs it writes); where the two
// trackers' conventions differ, the settings say which one applies.
//
// Runs in the physics step; allocates nothing and searches nothing.
#include "core/PDController.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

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

// What one step reads. Pointers may be null (no attach point, no axis transform); the target
// must be set.
struct TrackerSettings {
  engine::Transform* target = nullptr;
  engine::Transform* attach = nullptr;      // point on the body that must meet the target
  engine::Transform* ignoreAxis = nullptr;  // when set, only half the torque about its z axis remains
  float tensor = 0;  // > 0 (and finite): inertia forced to (tensor, tensor, tensor) kg m^2
  bool local = false;  // measure local positions and rotations (parent space)
  bool trackPosition = true;
  bool trackRotation = true;
  bool manualSetQuaternion = false;   // without an attach point, keep the compared orientation
  bool forceTimesMass = false;        // multiply the force by the body's mass
  bool rotationGainTimesMass = false;  // multiply the rotation gain by the body's mass
  bool forceX = true, forceY = true, forceZ = true;  // force axes kept, body frame
  bool rotX = true, rotY = true, rotZ = true;        // torque axes kept, frame per torqueMask
  float positionProportional = 100;  // per metre
  float positionDerivative = 10;     // per m/s
  float rotationProportional = 1;    // per degree
  float rotationDerivative = 0.1f;   // per degree/s
  float strength = 1;   // scales what is applied (not the read-backs); within [0, 1]
  float maxError = 0;   // m; a larger position error places the body on the target (<= 0: never)
  LocalForceFrame localForce = LocalForceFrame::Parent;
  TorqueMaskFrame torqueMask = TorqueMaskFrame::AttachElseBody;
};

// What one step writes: the tracker's controllers and read-backs.
struct TrackerState {
  PDController& positionPD;
  PDController& rotationPD;
  engine::Quat& targetQuaternion;  // compared orientation, refreshed unless kept by the settings
  engine::Vec3& positionError;     // target minus tracked point (m), world or local
  // Force of the step (N) after mass scaling and masking, before strength; world space, or the
  // local-mode value before its turn under LocalForceFrame::OwnRotationOnApply.
  engine::Vec3& force;
  // Torque of the step before strength: body frame after masking when rotation is tracked,
  // otherwise the controller output in world space; zero when there is no usable orientation.
  engine::Vec3& torque;
};

namespace tracking {

// The start of a step: looks the body up again on the component's object while none is set,
// arms both controllers when `active` differs from `lastActive` (then stores it), and returns
// the body when there is something to track (target set, active, body present), else null.
engine::Rigidbody* beginStep(engine::Component& tracker, engine::Ref<engine::Rigidbody>& rigid, bool active,
                             bool& lastActive, PDController& positionPD, PDController& rotationPD,
                             const engine::Transform* target);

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
void step(engine::Rigidbody& body, engine::Transform& self, float h, const TrackerSettings& s, TrackerState& out);

}  // namespace tracking
