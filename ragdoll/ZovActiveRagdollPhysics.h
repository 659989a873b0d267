#pragma once
// ZovActiveRagdollPhysics: the physical body of a character. On its first update it pairs the
// physical model's bones with the animated model's by name, puts a PositionTracker on every
// paired physical bone that has a rigid body (the physical skeleton chases the animated one),
// makes each such bone grabbable and climbable, adds hit detectors to the listed body parts and
// keeps the main body upright with a rotation-only tracker towards "OrientationAnchor", whose
// gains follow `strength`. Built once: nothing it adds is removed later.
//
// Rig expected (ZovActiveRagdollCreator builds it): this object has a rigid body; `animated`
// and `physical` are the two models below it; the physical hips hang from this body on a D6
// joint; the locomotion sphere is a separate body jointed to this one.
//
// The hit detectors are NPCHitTarget components of the npc library, which sits above this one;
// they are created through the world's component registry by type name and kept by their
// BodyPartHitDetector base.
#include "core/PDTuning.h"
#include "ragdoll/BodyPartHitDetector.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <string>
#include <vector>

namespace engine {
class Animator;
}
class PositionTracker;
class ZovGrabInteractable;
class ZovTransformMirror;

class ZovActiveRagdollPhysics final : public engine::Component {
  ZOV_COMPONENT(ZovActiveRagdollPhysics)
 public:
  // Rotation gains of the first tracked bone (the skeleton's root, normally the hips).
  static constexpr float kRootRotationProportional = 15.0f;
  static constexpr float kRootRotationDerivative = 0.1f;
  // Inertia forced on every tracked bone while its tracker runs (kg m^2 about each axis).
  static constexpr float kBoneTensor = 0.2f;
  // Upright tracker rotation gains per unit of strength while strength is below 1 (per degree,
  // per degree/s); at full strength the upright tracker runs on mainAnchorTuning.
  static constexpr float kUprightProportional = 20.0f;
  static constexpr float kUprightDerivative = 1.0f;
  // Type name of the hit detector added to each of hitTargetObjects.
  static constexpr const char* kHitTargetType = "NPCHitTarget";

  // After the ordinary per-frame callbacks: the brain writes `strength` in its own update, and
  // the upright gains follow the strength written this frame, not the one before, whichever of
  // the two the host happens to call first.
  static constexpr int kExecutionOrder = 10;

  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return kExecutionOrder; }
  void onFirstUpdate() override;
  void onUpdate() override;

  // Switches the whole body between driven and limp. false: mirrors and bone trackers off,
  // bone inertia back to the colliders' own, upright tracker deactivated for good. true: mirrors
  // and bone trackers on (the upright tracker's Active flag stays as it is).
  void ActivatePhysicsTracker(bool enable);
  // Angular x, y and z of every tracked bone's D6 joint Limited (true) or Free (false).
  void ActivateJointLimits(bool enable);
  // Local on every bone tracker.
  void SetTransformTrackerlocal(bool local);
  // Puts every tracked bone at its twin's rotation (local when trackLocal, else world) and
  // resets both controllers of its tracker.
  void ResetTargetToSouce();

  // The orientation anchor the upright tracker follows, or null before set-up (also while the
  // component waits disabled, as a spawn preview) or once it was destroyed. Brains lean the body
  // through it and must test it: there is no upright tracker until set-up has run.
  engine::Transform* UprightAnchor() const;
  // True once set-up has run.
  bool isSetUp() const { return setUp_; }

  // --- fields, in declaration order ---
  engine::Ref<engine::Transform> animated;  // root of the animated model
  engine::Ref<engine::Transform> physical;  // root of the physical model
  bool trackLocal = false;                  // bone trackers compare parent-space poses
  float strength = 1;                       // [0, 1], written by the brain; weakens the upright gains
  std::string animationController;          // controller asset name given to the animator (if set)
  std::string avatar;                       // avatar asset name given to the animator (if set)
  engine::Ref<engine::Animator> animator;   // the animated model's
  PDTuning tuning;                          // the four gains of every bone tracker
  PDTuning mainAnchorTuning;                // the four gains of the upright tracker
  std::vector<engine::Ref<engine::Transform>> animatedTransforms;  // descendants, depth first
  std::vector<engine::Ref<engine::Transform>> physicalTransforms;
  engine::Ref<PositionTracker> xzAnchor;                     // the upright tracker
  std::vector<engine::Ref<PositionTracker>> positionTrackers;  // one per tracked bone
  std::vector<engine::Ref<ZovTransformMirror>> positionMirrors;
  std::vector<engine::Ref<engine::GameObject>> hitTargetObjects;
  std::vector<engine::Ref<BodyPartHitDetector>> hitTargets;  // the NPCHitTarget components added
  std::vector<engine::Ref<ZovGrabInteractable>> grabInteractables;
  engine::Ref<engine::Transform> orientationAnchor;

 private:
  void setUp();
  // Reflected as state, so a copy of a live body keeps its trackers instead of adding more.
  bool setUp_ = false;
};
