#pragma once
// PositionTracker: pulls a rigid body onto a target transform with force and torque, once per
// physics step. The position error (target minus tracked point) goes through one PDController
// and becomes a force; the orientation error (axis * angle in degrees) goes through a second
// and becomes a torque. Optional: an attach point on the body that must meet the target, parent
// (local) space, per-axis masks, mass scaling, an overall strength and a snap when the body has
// fallen more than maxError behind.
//
// Other components steer it through its public fields (a write takes effect at the next step)
// and read back PositionError, Force and Torque. Toggling Active, ResetTracker and a snap each
// arm both controllers, so the following step applies nothing and tracking resumes without a
// derivative kick. The step allocates nothing and searches nothing except the rigid-body lookup
// while none is found and, once, the body's own inertia before a forced Tensor (see Tensor).
#include "core/PDController.h"
#include "core/PDTuning.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class PositionTracker final : public engine::Component {
  ZOV_COMPONENT(PositionTracker)
 public:
  PositionTracker() = default;

  // A body's inertia as a holder finds it and later gives it back: the host's automatic one
  // (from the colliders) or a set principal tensor (kg m^2).
  struct BodyInertia {
    bool automatic = true;
    engine::Vec3 tensor;
  };
  // The body's own inertia, apart from what trackers force on it: the one kept by a tracker on
  // the body's object that forces its Tensor now, else the body's present inertia. Whoever
  // takes a body over and restores its inertia afterwards records this, not the present value
  // (a hovering item handed to a hand would otherwise keep the hover tracker's tensor).
  static BodyInertia ownInertia(const engine::Rigidbody& body);
  // Gives a recorded inertia back: automatic by the host's reset, a set one by value.
  static void restoreInertia(engine::Rigidbody& body, const BodyInertia& inertia);

  // TransTarget = temp.TransTraget when that is set (else unchanged), then the four gains.
  void InItTuning(const PDTuning& temp);
  // TransTarget = newTarget (also when empty), then the four gains.
  void InItTuning(const PDTuning& temp, engine::Ref<engine::Transform> newTarget);
  // TransTarget = newTarget, Attach = newAttach, then the four gains.
  void InItTuning(const PDTuning& temp, engine::Ref<engine::Transform> newTarget,
                  engine::Ref<engine::Transform> newAttach);
  // Arms both controllers: the next step applies neither force nor torque.
  void ResetTracker();
  // One tracking step; the component runs it itself every physics step.
  void UpdateTracker();

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;
  void onDestroy() override;

  // --- fields, in declaration order (designer-set unless noted) ---
  bool Active = true;      // tracking on/off; while false nothing is applied
  bool lastActive = true;  // Active seen in the previous step (a change arms the controllers)
  engine::Ref<engine::Rigidbody> rigid;  // receiver; looked up on this object while unset
  // When > 0, the body's inertia tensor is forced to (Tensor, Tensor, Tensor) kg m^2 each step;
  // 0 leaves the body's own tensor alone (negative or non-finite values are ignored too).
  // Before the first forced step the tracker keeps the body's own inertia (see ownInertia) and
  // gives it back when the tracker is destroyed, if the body still carries the forced value
  // (another holder that changed it since restores its own record). Active = false, Tensor = 0
  // or disabling the tracker leave the forced value in place: a limp ragdoll keeps its bones'.
  float Tensor = 0;
  bool massRelative = false;  // multiply the force, and the rotation gain, by the body's mass
  bool Local = false;         // measure in parent space (local position and rotation)
  bool TrackRotation = true;  // apply the torque
  bool TrackPosition = true;  // apply the force (and allow the snap)
  // When set, only half the torque about this transform's local z axis remains.
  engine::Ref<engine::Transform> ignoreTransformAxis;
  bool x = true, y = true, z = true;           // force axes kept, in the body's frame
  bool rotX = true, rotY = true, rotZ = true;  // torque axes kept, attach (else body) frame
  // Without Attach, keep targetQuaternion as written instead of refreshing it from the body.
  bool manualSetQuaternion = false;
  float PositionProportional = 100;  // per metre
  float PositionDerivative = 10;     // per m/s
  float RotationProportional = 1;    // per degree
  float RotationDerivative = 0.1f;   // per degree/s
  float multiply = 1;  // overall strength, clamped into [0, 1] and written back each step
  float maxError = 0;  // m; beyond it the body is placed on the target (<= 0: never)
  // Compared orientation, refreshed each step from Attach or the body. Starts zero: a zero or
  // non-finite value counts as "no rotation error" (no torque that step).
  engine::Quat targetQuaternion{0, 0, 0, 0};
  engine::Vec3 PositionError;  // read-back: target minus tracked position of the last step (m)
  PDController positionPD;     // re-created (armed) on first update
  PDController rotationPD;
  engine::Ref<engine::Transform> TransTarget;  // what to follow; none: nothing is applied
  engine::Ref<engine::Transform> Attach;       // optional point on the body that meets the target
  // Read-back: world force of the last step after mass scaling and masking, before multiply (N).
  engine::Vec3 Force;
  // Read-back: torque of the last step before multiply; body frame after masking when
  // TrackRotation is set, otherwise the controller output in world space.
  engine::Vec3 Torque;

 private:
  bool forcesInertia() const;  // enabled, Active, with a usable Tensor and a kept record

  // The body's own inertia, kept before the first forced step. Not reflected, like the grab's
  // record of mass properties: the reflected list is the tracker's published field set.
  bool ownInertiaKept_ = false;
  BodyInertia ownInertia_;
};
