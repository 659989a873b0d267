#pragma once
// HandAnimation: the procedural fingers of an avatar's two hands, on the object that carries
// the avatar's animator. Per frame it turns the controllers' trigger, grip and primary button
// (read from the VRInput on the object tagged "Player") into finger targets and blends and
// applies each hand's pose; per physics step it steps the finger physics; after animation it
// writes the pose again, so the fingers override whatever the animator's clips posed.
//
// Grip zones hand a posed hand to a side with setSourceHand and take it back with
// clearSourceHand; the hands are records indexed by HandSide.
#include "engine/animation/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/GameEnums.h"
#include "player/AnimatedHand.h"
#include "player/FingerTuning.h"
#include "player/VRInput.h"

#include <array>

class HandAnimation final : public engine::Component {
  ZOV_COMPONENT(HandAnimation)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onPhysicsStep() override;
  void onAfterAnimation() override;

  AnimatedHand& hand(HandSide s) { return hands[static_cast<size_t>(s)]; }
  // The posed hand a zone serves this side with (null clears). The zone keeps `source` alive
  // until it clears it.
  void setSourceHand(HandSide s, const HandRef* source) { hand(s).setSourceHand(source); }
  void clearSourceHand(HandSide s) { hand(s).setSourceHand(nullptr); }

  // --- settings ---
  FingerTuning tuning;  // "Hand Pose Properties": shared by both hands
  // --- references: found on first update when not set ---
  engine::Ref<engine::Animator> animator;  // default: the one on this object
  engine::Ref<VRInput> vrInput;            // default: the one on the object tagged "Player"
  // --- run-time state: built on first update ---
  std::array<AnimatedHand, 2> hands;
  AnimatedHand& leftHand = hands[0];
  AnimatedHand& rightHand = hands[1];
};
