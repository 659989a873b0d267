#pragma once
// ZovActiveRagdoll: a humanoid made of two copies of one skeleton, an animated one (posed by
// its animator, never simulated) and a physical one (rigid bodies and joints), where each of
// the 15 main physical bones follows its animated twin through a bone tracker.
//
// States: Pinned (the body follows the animation, the main object stays upright), Unpinned
// (knocked over: every tracker off, the main object jointed to the hips and dragged along; at
// rest the character plays a get-up clip while the trackers ramp back in, then Pinned again),
// Dead (set from outside only: nothing gets up any more). A bone held by a hand stops any
// get-up from starting or ending.
//
// Rules beyond the plain state steps: going down stops a strength ramp still running from the
// last get-up (it would switch the trackers back on every frame); Dead in the middle of a
// get-up drops the body limp with self-collision back on; a body region without a tuning
// record gets a fresh one shared by its bones; during a get-up every bone's tracker gives its
// reaction to the main object (SetReactionOnMain), not only the hips'.
//
// Expected layout: this component and a rigid body on the main object; the animated model
// (`animated`, with an Animator) a child of it; the physical model (`physical`) with an Animator
// used only to look bones up, and a body, collider and usually a D6 joint on every bone.
//
// Per frame: strength ramp, grab check, state step. Units: degrees, seconds, m/s.
#include "engine/animation/Animator.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "ragdoll/RagdollBone.h"
#include "ragdoll/TransformTrackerTuning.h"

#include <memory>
#include <string>
#include <vector>

namespace ZovRagdoll {

enum class RagdollState : int { Pinned = 0, Unpinned = 1, Dead = 2 };

class ZovActiveRagdoll final : public engine::Component {
  ZOV_COMPONENT(ZovActiveRagdoll)
 public:
  // Hips speed (m/s) below which a fallen character counts as at rest.
  static constexpr float kRestSpeed = 0.05f;
  // Seconds after start or after a get-up during which no twist knocks the character over.
  static constexpr float kKnockOverGrace = 1.0f;

  ZovActiveRagdoll();

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- public operations ---
  // Every bone's tracker reset, then switched on or off.
  void SetRagdollActive(bool active);
  // Strength ramp from 0 at `speed` per second: trackers on at strength 0, then rising.
  void SmoothTurnOn(float speed);
  // multiply of every bone's tuning (shared records: a region changes as a whole).
  void SetMultiply(float multi);
  void ResetTracker();
  // True once the strength ramp has reached 1.
  bool IsRagdollActive() const { return smoothStrength >= 1.0f; }
  // local of every bone's tuning, then the hips back to world mode.
  void SetLocal(bool local);

  // --- steps (public for the test driver and for tests) ---
  void SetupRagdoll();
  void TargetToSource();
  // Self-collision of the physical bones (off while getting up).
  void SetActiveIntercollision(bool interCollision);
  void SetActiveLimits(bool useLimits);
  void LockMainObject();
  void UnlockMainObject();
  void ContraintUpAxis(bool contraint);
  // While the main object is jointed to the hips, the animated twin hangs from the hips
  // themselves: the bones' pulls towards it can never close their error, and applied from
  // nowhere they push the whole body along (metres over the floor in a get-up, or off into
  // the air). With onMain every bone's tracker (the hips' has it already) gives its reaction to
  // the main object, so the body can only push itself up off the ground; false takes it back.
  void SetReactionOnMain(bool onMain);
  // The hips record (index 0), or null before set-up.
  RagdollBone* hips() { return ragdollBones.empty() ? nullptr : &ragdollBones.front(); }

  // --- designer settings ---
  std::string animationController;  // asset name; empty keeps the animated model's own
  std::string avatar;               // asset name; empty keeps the animated model's own
  engine::Ref<engine::Transform> animated;
  engine::Ref<engine::Transform> physical;
  RagdollState state = RagdollState::Pinned;
  float maxPinError = 10;   // degrees of hips rotation error that knock a pinned character over
  float reviveSpeed = 0.25f;  // strength per second while getting up
  std::shared_ptr<TransformTrackerTuning> headTuning, hipTuning, spineTuning, handTuning, armsTuning, feetTuning,
      legsTuning;

  // --- run-time state ---
  std::vector<RagdollBone> ragdollBones;  // index 0 is the hips
  bool smoothActivate = false;
  float smoothSpeed = 1;
  float smoothStrength = 0;
  bool revive = true;
  bool isReviving = false;
  bool isGrabbed = false;
  float justRevivedCounter = 0;  // s
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::ConfigurableJoint> cJoint;
  engine::Ref<engine::Animator> animator;

 private:
  void rampStep(float dt);
  void pinnedStep(float dt);
  void unpinnedStep();
  void deadStep();
  void startReviving();
  void endReviving();
  void uprightLock();
  void freezeRotation();
  void setGetUp(bool back, bool front);
  engine::Animator* animatorOf(engine::Transform* root) const;
};

}  // namespace ZovRagdoll
