#pragma once
// Animator: plays a controller on a humanoid skeleton below its object and runs the IK pass.
//
// Each frame (AnimationSystem::animate, or update(dt) for manual advance):
//   1. the controller's state machine advances by dt * speed and the clip pose is written into
//      the bound bones (only bones some clip animates; others keep what code wrote);
//   2. onIKPass(0) runs on every enabled component of this object, in component order; there
//      they set goals (hands, feet), hints (elbows, knees) and a look-at;
//   3. the look-at, then the two-bone IK of each goal with a weight, are solved;
//   4. all IK weights go back to 0, so goals must be set again in every pass.
// Without a controller nothing is posed and no IK pass runs; the animator still answers bone
// lookups (a physical skeleton can carry one just to find its bones).
//
// The world needs an AnimationSystem (add it at set-up with AnimationSystem::of); an animator
// with a controller in a world without one logs an error once and is never stepped.
//
// Bones are found by name below this object (depth first, first match): the avatar's names,
// or the humanoid bone names themselves when no avatar is set. Rest rotations are captured when
// binding (or taken from the avatar's rest pose); clip rotations apply on top of them.
#include "engine/animation/AnimatorPlayback.h"
#include "engine/animation/Avatar.h"
#include "engine/animation/HumanBone.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator final : public Component {
  ZOV_COMPONENT(Animator)
 public:
  void visit(FieldVisitor& v) override;
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  // --- controller and avatar ---
  void setController(ControllerHandle c);
  // By asset name (see AnimationAssets); false and an error line in the log when unknown.
  bool setController(std::string_view assetName);
  const ControllerHandle& controller() const { return playback_.controller(); }
  void setAvatar(AvatarHandle a);
  bool setAvatar(std::string_view assetName);
  const AvatarHandle& avatar() const { return avatar_; }

  // --- parameters (unknown names are ignored; getters give 0 / false) ---
  void setFloat(std::string_view name, float v) { playback_.setFloat(name, v); }
  float getFloat(std::string_view name) const { return playback_.getFloat(name); }
  void setBool(std::string_view name, bool v) { playback_.setBool(name, v); }
  bool getBool(std::string_view name) const { return playback_.getBool(name); }
  bool hasParameter(std::string_view name) const { return playback_.hasParameter(name); }
  void setTrigger(std::string_view name) { playback_.setTrigger(name); }
  void resetTrigger(std::string_view name) { playback_.resetTrigger(name); }

  // Playback rate multiplier (1 = authored speed; 0 freezes; negative plays backwards).
  float speed() const { return speed_; }
  void setSpeed(float s) { speed_ = std::isfinite(s) ? s : speed_; }
  // When set, the animation system skips this animator; call update() yourself.
  bool manualAdvance() const { return manualAdvance_; }
  void setManualAdvance(bool m) { manualAdvance_ = m; }
  // Advances by dt seconds (times speed), poses, runs the IK pass and solves it, now. Also
  // valid without manual advance (the system then advances it again in its own pass).
  void update(float dt);

  // --- bones ---
  // The transform bound to a humanoid bone, or null when unmapped or destroyed.
  Transform* boneTransform(HumanBone b) const;
  // Every required humanoid bone is bound.
  bool isHuman() const;
  // Binds bones again (after the hierarchy below changed).
  void rebind();

  // --- IK pass (set inside onIKPass; weights reset to 0 after each solve) ---
  // Getters return what was set this pass, else the pose from the animation (the end bone's
  // world position and rotation, the mid bone's position for hints).
  void setIKPosition(IKGoal g, const Vec3& p);
  void setIKRotation(IKGoal g, const Quat& q);
  void setIKPositionWeight(IKGoal g, float w);
  void setIKRotationWeight(IKGoal g, float w);
  Vec3 getIKPosition(IKGoal g) const;
  Quat getIKRotation(IKGoal g) const;
  float getIKPositionWeight(IKGoal g) const { return goals_[gi(g)].positionWeight; }
  float getIKRotationWeight(IKGoal g) const { return goals_[gi(g)].rotationWeight; }
  void setIKHintPosition(IKHint h, const Vec3& p);
  void setIKHintPositionWeight(IKHint h, float w);
  Vec3 getIKHintPosition(IKHint h) const;
  float getIKHintPositionWeight(IKHint h) const { return hints_[hi(h)].weight; }
  void setLookAtPosition(const Vec3& p);
  // weight: overall; body: share taken by the spine; head, eyes: their shares; clamp: 0 lets
  // the head turn up to 180 degrees, 1 not at all (0.5: 90 degrees).
  void setLookAtWeight(float weight, float body = 0.0f, float head = 1.0f, float eyes = 0.0f, float clamp = 0.5f);

  // --- state machine ---
  AnimatorPlayback& playback() { return playback_; }
  const AnimatorPlayback& playback() const { return playback_; }
  bool play(std::string_view state, int layer = 0, float normalizedTime = 0) {
    return playback_.play(layer, state, normalizedTime);
  }
  bool crossFade(std::string_view state, float duration, int layer = 0) {
    return playback_.crossFade(layer, state, duration);
  }
  // The last pose the clips produced (before IK).
  const HumanPose& pose() const { return pose_; }

  // Called by AnimationSystem: one frame of dt scaled seconds.
  void frameStep(float dt);

 private:
  struct Goal {
    Vec3 position{};
    Quat rotation{};
    float positionWeight = 0, rotationWeight = 0;
    bool positionSet = false, rotationSet = false;
  };
  struct Hint {
    Vec3 position{};
    float weight = 0;
    bool set = false;
  };
  static size_t gi(IKGoal g) { return static_cast<size_t>(g); }
  static size_t hi(IKHint h) { return static_cast<size_t>(h); }
  void bindIfNeeded();
  void applyPose();
  void runIKPass();
  void solveIK();
  void solveLookAt();
  void resetIK();
  void reportMissingSystem();

  // Designer fields: asset names resolved at creation.
  std::string controllerName_;
  std::string avatarName_;
  float speed_ = 1.0f;
  bool manualAdvance_ = false;

  AnimatorPlayback playback_;
  AvatarHandle avatar_;
  std::array<Ref<Transform>, kHumanBoneCount> bones_{};
  std::array<Quat, kHumanBoneCount> restRotation_{};
  Vec3 restHipsPosition_{};
  Vec3 headForwardLocal_{0, 0, 1};
  std::array<Vec3, 2> eyeForwardLocal_{Vec3{0, 0, 1}, Vec3{0, 0, 1}};
  bool bound_ = false;
  HumanPose pose_{};

  std::array<Goal, kIKGoalCount> goals_{};
  std::array<Hint, kIKGoalCount> hints_{};
  Vec3 lookAtPosition_{};
  bool lookAtSet_ = false;
  float lookAtWeight_ = 0, lookAtBody_ = 0, lookAtHead_ = 1, lookAtEyes_ = 0, lookAtClamp_ = 0.5f;
  std::vector<Ref<Component>> ikScratch_;
  bool inIKPass_ = false;
  bool missingSystemReported_ = false;
};

}  // namespace engine
