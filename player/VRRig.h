#pragma once
// VRRig: the avatar's body IK rig, on the avatar (the object tagged "PlayerModel") next to its
// animator. The avatar is not simulated: each IK pass of that animator
//   1. binds the hands to HandAnimation's fingers when they are not bound yet;
//   2. maps the head target from the headset (VRMap::MapHead);
//   3. steps the left, then the right hand (IKHand::step);
//   4. turns bodyOrientaion towards the facing of `direction` by unscaled frame time x 10, so
//      the body keeps turning at its own pace in slow motion;
//   5. puts the avatar's root bodyOffset x scale below the head target, turned to bodyOrientaion;
//   6. sets both hand goals (position and rotation, weight 1) to the hands' handIK;
//   7. sets both elbow hints (weight 1) to the hands' hint transforms.
// The body proportions come from one of eight avatars chosen by the player's height: on first
// update the rig reads the height when the game data is already published and re-applies it on
// every later DataLoaded (the handler is removed on destroy).
#include "engine/animation/Animator.h"
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "player/HandIKSource.h"
#include "player/IKHand.h"
#include "player/VRMap.h"

#include <array>
#include <string>
#include <vector>

class GameData;
class HandAnimation;

class VRRig final : public engine::Component {
  ZOV_COMPONENT(VRRig)
 public:
  // Heights of the avatar list: index i is kMinHeight + i kHeightStep, up to kMaxHeight.
  static constexpr float kMinHeight = 1.55f;  // m
  static constexpr float kMaxHeight = 1.9f;   // m
  static constexpr float kHeightStep = 0.05f; // m
  static constexpr float kHeadToRoot = 0.15f; // m, height minus bodyOffset

  // The avatar index for a height: the step at or below it, where a height within a small
  // fraction of a step below a grid value (as repeated float steps of 0.05 give) counts as that
  // value; clamped into 0..count-1 (a height from an edited save may lie outside the list).
  // -1 when count is 0 or the height is not finite.
  static int avatarIndexFor(float height, int count);

  // Applies a height: avatarIndex from it, height = newHeight, bodyOffset = newHeight - 0.15,
  // and the animator takes avatars[avatarIndex]. A non-finite height changes nothing.
  void SetAvatarHeight(float newHeight);
  // SetAvatarHeight(the published playerHeight); nothing before the data is published.
  void OnDataLoaded();

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onDestroy() override;
  void onIKPass(int layer) override;

  // --- settings ---
  float height = 1.8f;       // m, the player's height currently applied
  float bodyOffset = 1.65f;  // m before scale, from the head target down to the avatar root
  VRMap Head;
  engine::Ref<engine::Transform> direction;  // the facing frame the body turns towards
  std::array<IKHand, 2> hands;               // by HandSide
  IKHand& leftHand = hands[0];
  IKHand& rightHand = hands[1];
  std::vector<std::string> avatars;  // avatar asset names, index 0 for 1.55 m .. 7 for 1.9 m

  // --- run-time state ---
  float scale = 1;      // y scale of the avatar's parent, read on first update
  int avatarIndex = 0;  // index into avatars of the avatar in use
  engine::Quat bodyOrientaion = engine::Quat::identity();  // smoothed body rotation
  std::array<engine::Ref<HandIKSource>, 2> zovInter;  // on "LeftHandPhysical" / "RightHandPhysical"
  engine::Ref<HandIKSource>& zovInterLeft = zovInter[0];
  engine::Ref<HandIKSource>& zovInterRight = zovInter[1];
  engine::Ref<engine::Animator> animator;  // on this object
  engine::Ref<HandAnimation> handAnimation;  // on this object, else below the rig root
  engine::Ref<GameData> gameData;            // on the object tagged "GameData"

 private:
  void bindHands();
  engine::EventList::Token dataLoadedToken_ = 0;
};
