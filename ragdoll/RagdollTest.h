#pragma once
// RagdollTest: a stand-alone knock-down-and-revive driver for trying out an active ragdoll rig
// (on the main object, next to a ZovActiveRagdoll whose own state machine is parked in Dead).
// A hips error above maxError (after 2 s upright) drops the body limp with the main object
// jointed to the hips; timeUntilRevive seconds later the main object is brought under the hips
// and the trackers ramp back in at reviveSpeed while the get-up clip speeds up to normal.
// While the body is jointed to the main object, the bones' reaction goes to the main object
// (ZovActiveRagdoll::SetReactionOnMain). Known limit: the joint stays until full strength, and
// the twin, hanging from the hips through it, keeps its feet below the floor as the hips rise,
// so the legs keep pushing off the ground: the revived body is thrown up instead of standing.
#include "engine/animation/Animator.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace ZovRagdoll {

class ZovActiveRagdoll;

class RagdollTest final : public engine::Component {
  ZOV_COMPONENT(RagdollTest)
 public:
  // Upright seconds before the driver may knock the body down again.
  static constexpr float kUprightGrace = 2.0f;

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  float maxError = 20;  // degrees of hips rotation error that knock the body down
  bool die = false;
  bool alive = true;
  bool revive = false;
  engine::Ref<engine::Animator> animator;  // the animated model's, found on first update
  engine::Ref<ZovActiveRagdoll> ragdoll;   // the one on this object, found on first update
  float reviveSpeed = 0.2f;                // strength per second of the revive ramp
  float timeUntilRevive = 2;               // s lying limp before the revive starts
  float reviveCounter = 0;                 // s
  engine::Ref<engine::ConfigurableJoint> cJoint;
  float justRevived = 0;  // s since the last revive ended

 private:
  void knockDown();
  void startRevive();
};

}  // namespace ZovRagdoll
