#pragma once
// RagdollTest: a stand-alone knock-down-and-revive driver for trying out an active ragdoll rig
// (on the main object, next to a ZovActiveRagdoll whose own state machine is parked in Dead).
// A hips error above maxError (after 2 s upright) drops the body limp with the main object
// jointed to the hips; timeUntilRevive seconds later the main object is brought under the hips
// and the trackers ramp back in at reviveSpeed while the get-up clip speeds up to normal.
// While the body is jointed to the main object, the bones' reaction goes to the main object
// (ZovActiveRagdoll::SetReactionOnMain). From the revive on, the main object (and with it the
// animated twin) stands at the height it stood at when knocked down, held there, and the joint
// ties it to the hips horizontally only, until full strength.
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
  float standY = 0;       // m, the main object's height when knocked down
  int heldConstraints = 0;  // the main body's constraints before the revive froze its height

 private:
  void knockDown();
  void startRevive();
};

}  // namespace ZovRagdoll
