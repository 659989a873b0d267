#pragma once
// ZovTransformTracker: makes one physical bone follow one animated bone. Each physics step it
// pushes the rigid body on its object towards the pose of `source` with a force from one PD
// controller and a torque from a second, scaled by the tuning's strength `multiply`, limited to
// the tuning's axes; beyond the tuning's maxError the body is placed so that the tracked point
// (the attach point, when set) lands on the source, and both controllers re-arm. The
// counter-bodies receive the opposite of what the body receives, force and torque alike at
// the same strength, shared equally, so a push adds no momentum to the character as a whole.
// In local mode the force carries the strength twice (it scales with multiply squared).
//
// Settings live in a TransformTrackerTuning that several trackers may share. Read-outs
// (positionError, rotationError, force, torque) are those of the last step; the active ragdoll
// reads the hips tracker's rotationError to tell when the character is knocked over.
//
// Units: m, N, N m, degrees. The step allocates nothing.
#include "core/PDController.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "ragdoll/TransformTrackerTuning.h"

#include <memory>
#include <vector>

namespace ZovRagdoll {

class ZovTransformTracker final : public engine::Component {
  ZOV_COMPONENT(ZovTransformTracker)
 public:
  ZovTransformTracker();

  // The set-up of the first update, now: target defaults to the own transform, both
  // controllers are created afresh (armed), a missing tuning becomes a default record, and rb
  // is the rigid body on this object.
  void Setup();
  // One tracking step (run by the tracker itself every physics step).
  void UpdateTracker();
  // Arms both controllers: the next step applies neither force nor torque.
  void ResetTracker();
  // Logs (information) one line per missing piece: source, rb, tuning.
  void UpdateDebug();

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // --- fields, in declaration order ---
  engine::Ref<engine::Transform> target;  // kept for the designer; the tracker moves its own body
  engine::Ref<engine::Transform> source;  // pose to follow
  engine::Ref<engine::Transform> attach;  // optional point on the body driven instead of its origin
  std::vector<engine::Ref<engine::Rigidbody>> counterbodies;  // receive the reaction
  std::shared_ptr<TransformTrackerTuning> tuning;             // possibly shared
  bool isActive = true;
  bool lastActive = true;
  engine::Ref<engine::Rigidbody> rb;  // the tracked body
  engine::Quat targetQuaternion = engine::Quat::identity();  // tracked rotation this step
  engine::Vec3 positionError;  // source minus tracked position (m)
  engine::Vec3 rotationError;  // axis * angle from tracked to source rotation (degrees)
  PDController positionPD;
  PDController rotationPD;
  engine::Vec3 force;   // this step's force, world space, as applied (N)
  engine::Vec3 torque;  // this step's torque, tracker-local after the masks, before multiply

 private:
  // Places the body so that the tracked point lands on the source.
  void snapToSource(engine::Transform& tracked);
};

}  // namespace ZovRagdoll
