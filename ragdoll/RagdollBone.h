#pragma once
// RagdollBone: one tracked bone pair of an active ragdoll (a plain record). Built from the two
// animators (animated and physical model) and a humanoid bone; building it adds a bone tracker
// (following the animated twin) and a grab component to the physical bone's object.
#include "engine/animation/Animator.h"
#include "engine/animation/HumanBone.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "ragdoll/TransformTrackerTuning.h"
#include "ragdoll/ZovTransformTracker.h"

#include <memory>

class ZovGrabInteractable;

namespace engine {
class Log;
}

namespace ZovRagdoll {

struct RagdollBone {
  // Inertia every tracked bone is given (kg m^2 about each axis): heavy enough that the
  // rotation controllers stay stable on the light hand and foot bodies.
  static constexpr float kBoneTensor = 0.8f;

  RagdollBone() = default;
  // Stores the four and runs AddTracker; `log` receives the set-up error line. A missing
  // tuning record is replaced by a fresh one for this bone.
  RagdollBone(engine::Animator* animatedAnimator, engine::Animator* physicalAnimator, engine::HumanBone bone,
              std::shared_ptr<TransformTrackerTuning> tuning, engine::Log& log);

  // Looks the bone up on both models, adds the tracker (set up at once; for the hips the main
  // object's body becomes its counter-body), sets the tuning's tensor, then AddZovGrab. Without
  // either animator it logs "Animated not set!" and adds nothing.
  void AddTracker(engine::Log& log);
  // Adds a grab component to the physical bone (two-hand, climbable, no distance grab).
  void AddZovGrab();
  // Physical bone rotation := animated bone's (local or world, as the tuning says), tracker reset.
  void TargetToSource();

  // Field lists of the record (run-time state, shown by the inspector and dumps).
  void visit(engine::FieldVisitor& v);

  engine::Ref<engine::Animator> animatedAnimator;
  engine::Ref<engine::Animator> physicalAnimator;
  engine::HumanBone bone = engine::HumanBone::Hips;
  std::shared_ptr<TransformTrackerTuning> tuning;  // the region's shared record
  engine::Ref<engine::Transform> animated;
  engine::Ref<engine::Transform> physical;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<ZovTransformTracker> boneTracker;
  engine::Ref<ZovGrabInteractable> zovGrab;
};

}  // namespace ZovRagdoll
