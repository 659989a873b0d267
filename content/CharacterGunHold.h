#pragma once
// CharacterGunHold: puts a gun into a character's physical hand on a fixed joint, for character
// templates that carry one (the gunman). The hand bones exist only once HumanoidCharacter has
// built the body, so this runs at its first update: the gun object is placed at `localPosition`
// and `localEuler` in the hand bone's frame, detached from the character (it is its own body),
// and a FixedJoint on it ties it to the bone with breakForce / breakTorque, so a hard knock or
// the player's pull takes it out of the hand. The gun's colliders ignore the character's own:
// it sits inside the hand and against the forearm, and those contacts would push it about
// every step (and made the run depend on the order of the per-step callbacks). For its first
// `settleTime` the joint cannot break: the body is built in its rest pose and its trackers
// swing the arm into the animated pose then, faster than a held gun is ever pulled later.
// A character whose body is switched off (a spawn menu's preview) keeps the gun in its tree
// until the body is switched on. Once the limits are set it does nothing more; a character without the bone (or a missing
// gun) logs one error line and carries nothing.
//
// Aim: the brain's CombatAnimator turns the animated hand to look at its target, and the gun
// fires along its own forward axis, so `localEuler` is the turn from the physical hand bone to
// where the animated hand points while aiming. The physical hand does not reach the animated
// hand's turn (it settles about 38 degrees up and to the left of it, steadily, at any range), so
// the gunman template sets `localEuler` to that measured offset; with it the gun points within
// about 2 degrees of the target at 9 m.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "npc/NPCKindSupport.h"

#include <string>

class CharacterGunHold final : public engine::Component {
  ZOV_COMPONENT(CharacterGunHold)
 public:
  // Before the brain in each frame: in the frame a spawn menu's preview comes to life the gun
  // must be in the hand before the brain looks, or the brain takes it for knocked out.
  static constexpr int kExecutionOrder = npckind::kBrainExecutionOrder - 1;
  int executionOrder() const override { return kExecutionOrder; }

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  engine::Ref<engine::GameObject> gun;  // the carried gun (a child of the character in the template)
  std::string bone = "RightHand";       // physical bone that holds it
  engine::Vec3 localPosition{0, -0.04f, 0.04f};  // m, in the bone's frame
  engine::Vec3 localEuler{0, 0, 0};              // degrees, in the bone's frame
  float breakForce = 600;   // N
  float breakTorque = 120;  // N m
  float settleTime = 0.5f;  // s of game time before the break limits apply
  bool held = false;        // the gun was put into the hand (or there was none to put)
  float heldFor = 0;        // s since the gun was put into the hand
  bool limitsSet = false;   // the break limits apply

 private:
  void tryHold();
};
