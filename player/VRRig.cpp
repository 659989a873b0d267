/*
 * Drives the avatar's body from the tracked head and hands. Start-up gathers the references, binds
 * the hands and applies the stored height, which sets the avatar and bodyOffset. Each IK pass then
 * maps the head and steps the hands before it places the root and passes the goals to the
 * animator, since the later steps read what the earlier ones wrote. The event handler added at
 * start-up captures this object, so its token is kept until onDestroy removes it.
 */
#include "player/VRRig.h"

#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/GameData.h"
#include "player/HandAnimation.h"

#include <algorithm>
#include <cmath>

namespace {

// The physical hands' tags, by HandSide.
constexpr const char* kPhysicalHandTags[2] = {"LeftHandPhysical", "RightHandPhysical"};
// The avatar list's length: 1.55 m to 1.9 m in steps of 0.05 m.
constexpr int kAvatarCount = 8;
// A height this many steps below a grid value still counts as that value: float steps of
// 0.05 m land a few 1e-7 m off the grid, far inside it, and no menu stores finer heights.
constexpr float kGridTolerance = 0.001f;

template <class T>
T* componentOnTagged(engine::Scene& scene, const char* tag) {
  engine::GameObject* g = scene.findWithTag(tag);
  return g ? g->getComponent<T>() : nullptr;
}

}  // namespace

int VRRig::avatarIndexFor(float height, int count) {
  if (count <= 0 || !std::isfinite(height)) return -1;
  // For 1.7 m the quotient may come out as 2.99999 instead of 3; the tolerance lifts it over 3 so
  // the floor picks index 3. A height of 1.72 m gives about 3.4 and also ends at 3.
  const float steps = (height - kMinHeight) / kHeightStep + kGridTolerance;
  // Clamping comes before the cast because converting a float outside the int range is undefined.
  // With eight avatars, 2.0 m gives about 9 and ends at 7, and 1.4 m gives about -3 and ends at 0.
  return static_cast<int>(std::floor(std::clamp(steps, 0.0f, static_cast<float>(count - 1))));
}

void VRRig::SetAvatarHeight(float newHeight) {
  const int index = avatarIndexFor(newHeight, kAvatarCount);
  if (index < 0) return;
  avatarIndex = index;
  height = newHeight;
  // A height of 1.8 m gives 1.65 m here; onIKPass multiplies it by the rig scale when it places
  // the root.
  bodyOffset = newHeight - kHeadToRoot;
  engine::Animator* a = animator.get();
  // With a list too short for the index, the animator keeps its current avatar, although height
  // and bodyOffset have already changed.
  if (a && static_cast<size_t>(index) < avatars.size()) a->setAvatar(std::string_view(avatars[static_cast<size_t>(index)]));
}

void VRRig::OnDataLoaded() {
  const GameData* data = gameData.get();
  if (data && data->playerInfo) SetAvatarHeight(data->playerInfo->playerHeight);
}

// Side s means the same hand in hands, zovInter and the fingers' own array. Without a
// HandAnimation the finger pointers are set to null, so no hand keeps a pointer into a component
// that is gone.
void VRRig::bindHands() {
  HandAnimation* fingers = handAnimation.get();
  for (size_t s = 0; s < hands.size(); ++s) {
    hands[s].zovInteractor = zovInter[s];
    hands[s].animatedHand = fingers ? &fingers->hands[s] : nullptr;
  }
}

void VRRig::onFirstUpdate() {
  engine::Scene& s = scene();
  // 1. Every later publication of the save data re-applies the height.
  if (GameData* data = componentOnTagged<GameData>(s, GameData::kTag)) {
    gameData = data;
    // The subscription only covers later publications; data that is already there is applied at
    // the end of this method.
    dataLoadedToken_ = data->DataLoaded.add([this] { OnDataLoaded(); }, this);
  }
  // 2.
  if (const engine::Transform* parent = transform().parent()) scale = parent->localScale().y;
  Head.scale = scale;
  // 3.
  if (!animator) animator = gameObject().getComponent<engine::Animator>();
  // The lookups fill only references that are still empty, so one that is already set is kept.
  for (size_t i = 0; i < zovInter.size(); ++i)
    if (!zovInter[i]) zovInter[i] = componentOnTagged<HandIKSource>(s, kPhysicalHandTags[i]);
  if (!handAnimation) handAnimation = gameObject().getComponent<HandAnimation>();
  if (!handAnimation)
    if (engine::GameObject* player = s.findWithTag("Player")) handAnimation = player->getComponentInChildren<HandAnimation>();
  // Must follow both lookups above, because it passes their results on to the hands.
  bindHands();
  // 4.
  if (const GameData* data = gameData.get(); data && !data->firstLoad) OnDataLoaded();
}

void VRRig::onDestroy() {
  // A token of 0 means no handler was added. If the game data is already gone there is nothing to
  // remove it from.
  if (GameData* data = gameData.get(); data && dataLoadedToken_ != 0) data->DataLoaded.remove(dataLoadedToken_);
  dataLoadedToken_ = 0;
}

void VRRig::onIKPass(int /*layer*/) {
  engine::World& w = world();
  // 1. The fingers live as long as their HandAnimation: bind again when it appeared late or
  //    went away.
  const HandAnimation* fingers = handAnimation.get();
  if (!leftHand.animatedHand || !rightHand.animatedHand || !fingers) bindHands();
  // 2.-3.
  Head.MapHead();
  const float dt = w.time().deltaTime();
  for (IKHand& h : hands) h.step(dt, &w.log());
  // 4. Unscaled time: slow motion does not slow the body's turn.
  if (const engine::Transform* facing = direction.get())
    bodyOrientaion = engine::Quat::slerp(bodyOrientaion, engine::Quat::lookRotation(facing->forward()),
                                         w.time().unscaledDeltaTime() * 10.0f);
  // 5.
  if (const engine::Transform* head = Head.rigTarget.get())
    transform().setPositionAndRotation(head->position() - engine::Vec3{0, bodyOffset * scale, 0}, bodyOrientaion);
  else
    transform().setRotation(bodyOrientaion);
  // 6.-7.
  engine::Animator* a = animator.get();
  // Without an animator the root has still been moved and turned; only the goals and hints are
  // skipped.
  if (!a) return;
  constexpr engine::IKGoal kGoals[2] = {engine::IKGoal::LeftHand, engine::IKGoal::RightHand};
  constexpr engine::IKHint kHints[2] = {engine::IKHint::LeftElbow, engine::IKHint::RightElbow};
  for (int i : {1, 0}) {
    const IKHand& h = hands[static_cast<size_t>(i)];
    a->setIKPositionWeight(kGoals[i], 1);
    a->setIKPosition(kGoals[i], h.handIK.position);
    a->setIKRotationWeight(kGoals[i], 1);
    a->setIKRotation(kGoals[i], h.handIK.rotation);
  }
  // A hand without a hint transform gets no elbow calls in this pass, while its hand goal is still
  // set.
  for (size_t i = 0; i < hands.size(); ++i)
    if (const engine::Transform* hint = hands[i].hand.hint.get()) {
      a->setIKHintPositionWeight(kHints[i], 1);
      a->setIKHintPosition(kHints[i], hint->position());
    }
}

void VRRig::visit(engine::FieldVisitor& v) {
  v.field("height", height);
  v.field("bodyOffset", bodyOffset);
  v.field("Head", Head);
  v.field("direction", direction);
  v.field("leftHand", leftHand);
  v.field("rightHand", rightHand);
  v.field("avatars", avatars);
  v.state("scale", scale);
  v.state("avatarIndex", avatarIndex);
  v.state("bodyOrientaion", bodyOrientaion);
  v.state("zovInterLeft", zovInterLeft);
  v.state("zovInterRight", zovInterRight);
  v.state("animator", animator);
  v.state("handAnimation", handAnimation);
  v.state("gameData", gameData);
  v.method("OnDataLoaded", this, &VRRig::OnDataLoaded);
  v.method("SetAvatarHeight", this, &VRRig::SetAvatarHeight);
}
