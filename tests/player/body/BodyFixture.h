#pragma once
// A procedural humanoid avatar (1.8 m, animated, at the origin) in a world with physics, plus
// a probe that records the IK goals and hints the avatar's components set in each IK pass.
#include "content/HumanoidAssets.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "player/HandIKSource.h"

#include <array>
#include <cmath>

namespace bodytest {

using engine::Quat;
using engine::Vec3;

inline constexpr float kStep = 1.0f / 90.0f;

// Added after the components under test on the avatar: its IK pass runs after theirs and sees
// what they set (the animator clears the goals after solving).
class GoalProbe final : public engine::Component {
  ZOV_COMPONENT(GoalProbe)
 public:
  struct Goal {
    Vec3 position;
    Quat rotation;
    float positionWeight = 0, rotationWeight = 0;
  };
  void onIKPass(int) override {
    engine::Animator* a = gameObject().getComponent<engine::Animator>();
    for (int i = 0; i < engine::kIKGoalCount; ++i) {
      const auto g = static_cast<engine::IKGoal>(i);
      goals[static_cast<size_t>(i)] = {a->getIKPosition(g), a->getIKRotation(g), a->getIKPositionWeight(g),
                                       a->getIKRotationWeight(g)};
      const auto h = engine::hintFor(g);
      hints[static_cast<size_t>(i)] = a->getIKHintPosition(h);
      hintWeights[static_cast<size_t>(i)] = a->getIKHintPositionWeight(h);
    }
    if (const engine::Transform* hips = a->boneTransform(engine::HumanBone::Hips)) hipsHeight = hips->position().y;
    ++passes;
  }
  const Goal& goal(engine::IKGoal g) const { return goals[static_cast<size_t>(g)]; }
  std::array<Goal, engine::kIKGoalCount> goals{};
  std::array<Vec3, engine::kIKGoalCount> hints{};
  std::array<float, engine::kIKGoalCount> hintWeights{};
  float hipsHeight = 0;  // m, world, as the components of this pass saw it
  int passes = 0;
};

// A stand-in for the hand interactor: the test says where the avatar's hand is fixed.
class FakeInteractor final : public HandIKSource {
  ZOV_COMPONENT(FakeInteractor)
 public:
  engine::Transform* ikTarget() const override { return target; }
  engine::Transform* target = nullptr;
};

struct AvatarWorld {
  engine::World world;
  engine::PhysicsWorld* physics = nullptr;
  engine::GameObject* avatar = nullptr;
  engine::Animator* animator = nullptr;

  explicit AvatarWorld(engine::Transform* parent = nullptr) {
    world.time().setFixedDeltaTime(kStep);
    physics = &world.addSystem<engine::PhysicsWorld>(world);
    avatar = &spawnAnimatedHumanoid(world, 1.8f, "PlayerModel", parent);
    avatar->setTag("PlayerModel");
    animator = avatar->getComponent<engine::Animator>();
  }
  engine::Transform& object(const char* name, Vec3 position = {}, Quat rotation = Quat::identity(),
                            engine::Transform* parent = nullptr) {
    engine::GameObject& g = world.scene().createObject(name, parent);
    g.transform().setLocalPositionAndRotation(position, rotation);
    return g.transform();
  }
  void frame(int n = 1, float dt = kStep) {
    for (int i = 0; i < n; ++i) world.frame(dt);
  }
};

inline bool near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return (a - b).magnitude() <= eps; }
inline bool sameRotation(const Quat& a, const Quat& b, float degrees = 0.05f) { return Quat::angle(a, b) <= degrees; }

}  // namespace bodytest
