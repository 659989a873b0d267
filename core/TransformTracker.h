#pragma once
// TransformTracker: a smaller sibling of PositionTracker with its own conventions. It pulls a
// rigid body onto a target with a PD force and torque each physics step, but:
// - massRelative false multiplies the force by the body's mass (true applies it as computed),
//   and the rotation gain is never mass-scaled;
// - in local mode without an attach point the force is turned from the object's own frame into
//   world space before it is applied (no parent conversion);
// - torque masks are always in the body's frame; no strength factor, no snap, no force mask.
// Placed by designers only. The step allocates nothing.
#include "core/PDController.h"
#include "core/PDTuning.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class TransformTracker final : public engine::Component {
  ZOV_COMPONENT(TransformTracker)
 public:
  TransformTracker() = default;

  // As PositionTracker's: target from temp.TransTraget when set, then the four gains.
  void InItTuning(const PDTuning& temp);
  // target = newTarget (also when empty), then the four gains.
  void InItTuning(const PDTuning& temp, engine::Ref<engine::Transform> newTarget);
  // target = newTarget, attach = newAttach, then the four gains.
  void InItTuning(const PDTuning& temp, engine::Ref<engine::Transform> newTarget,
                  engine::Ref<engine::Transform> newAttach);
  // Arms both controllers: the next step applies neither force nor torque.
  void ResetTracker();

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // --- fields, in declaration order ---
  bool active = true;
  bool lastActive = true;
  engine::Ref<engine::Rigidbody> rigid;  // looked up on this object while unset
  float tensor = 0;  // when > 0, inertia forced to (tensor, tensor, tensor) kg m^2 each step
  bool massRelative = false;  // false: force times the body's mass; true: force as computed
  bool local = false;         // measure in parent space
  bool trackRotation = true;
  bool trackPosition = true;
  engine::Ref<engine::Transform> ignoreTransformAxis;  // keep half the torque about its z axis
  bool rotX = true, rotY = true, rotZ = true;          // torque axes kept, body frame
  bool manualSetQuaternion = false;
  float positionProportional = 100;  // per metre
  float positionDerivative = 10;     // per m/s
  float rotationProportional = 1;    // per degree
  float rotationDerivative = 0.1f;   // per degree/s
  // Compared orientation; starts zero, which counts as "no rotation error" (no torque).
  engine::Quat targetQuaternion{0, 0, 0, 0};
  engine::Vec3 positionError;  // read-back (m)
  PDController positionPD;     // re-created (armed) on first update
  PDController rotationPD;
  engine::Ref<engine::Transform> target;
  engine::Ref<engine::Transform> attach;
  engine::Vec3 force;   // read-back: force of the last step, before the local-mode turn (N)
  engine::Vec3 torque;  // read-back: torque of the last step, body frame after masking
};
