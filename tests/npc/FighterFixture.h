#pragma once
// A procedural humanoid (1.8 m, standing at the origin facing +z) with a CombatAnimator on its
// animator's object, IK targets, elbow hints and guard positions as designers would set them,
// and a target 0.5 m in front of its chest.
#include "content/HumanoidAssets.h"
#include "engine/animation/Animator.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "npc/CombatAnimator.h"

namespace zovtest {

struct Fighter {
  static constexpr float kFrame = 1.0f / 90.0f;

  engine::World world;
  engine::GameObject* body = nullptr;
  engine::Animator* animator = nullptr;
  CombatAnimator* combat = nullptr;
  engine::GameObject* target = nullptr;

  Fighter() {
    body = &spawnAnimatedHumanoid(world, 1.8f, "Fighter");
    animator = body->getComponent<engine::Animator>();
    target = &world.scene().createObject("Target");
    target->transform().setPosition({0.1f, 1.35f, 0.5f});
    combat = &body->addComponent<CombatAnimator>();
    combat->animator = animator;
    combat->shootingTarget = &target->transform();
    struct Side {
      const char *target, *hint, *guard;
      float x;  // +1 right of the body, -1 left
    };
    const Side sides[2] = {{"LeftIKTarget", "LeftElbowHint", "LeftGuard", -1}, {"RightIKTarget", "RightElbowHint", "RightGuard", 1}};
    for (int s = 0; s < 2; ++s) {
      CombatAnimator::Arm& arm = combat->arms[s];
      arm.ikTarget = &point(sides[s].target, {0, 0, 0}, nullptr);
      arm.ikHint = &point(sides[s].hint, {0.45f * sides[s].x, 1.1f, -0.2f}, body);
      arm.ikTargetAtRestBoxing = &point(sides[s].guard, {0.15f * sides[s].x, 1.35f, 0.25f}, body);
    }
  }

  engine::Transform& point(const char* name, engine::Vec3 at, engine::GameObject* parent) {
    engine::GameObject& g = world.scene().createObject(name, parent ? &parent->transform() : nullptr);
    g.transform().setPosition(at);
    return g.transform();
  }
  void step(int frames = 1, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) world.frame(dt);
  }
};

}  // namespace zovtest
