#pragma once
// Worlds for the locomotion tests. LogicRig builds a rig by hand whose root and piston are
// kinematic, so every pose and velocity the controller writes can be read back exactly; the
// piston's D6 joint (to the world) shows the connected anchor written to it. Inputs come through the
// scripted XR device and VRInput, as in the game.
#include "content/HumanoidAssets.h"
#include "content/HumanoidComponents.h"
#include "core/CoreComponents.h"
#include "core/PositionTracker.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"
#include "player/DirectionTracker.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/RenderComponents.h"
#include "game/GameComponents.h"
#include "player/PlayerComponents.h"
#include "player/PlayerController.h"
#include "player/VRInput.h"
#include "player/XRPoseDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace locotest {

inline std::filesystem::path contentDir() {
  if (const char* env = std::getenv("ZOV_CONTENT_DIR"); env && *env) return env;
  return std::filesystem::path(ZOV_SOURCE_DIR) / "content";
}

// A D6 joint whose connected anchor the controller owns, starting at a sentinel value.
inline engine::ConfigurableJoint& anchorJoint(engine::GameObject& g) {
  engine::ConfigurableJoint& j = g.addComponent<engine::ConfigurableJoint>();
  j.setAutoConfigureConnectedAnchor(false);
  j.setConnectedAnchor({-99, -99, -99});
  return j;
}

class LocoWorld {
 public:
  static constexpr float kStep = 1.0f / 90.0f;

  LocoWorld() {
    auto device = std::make_unique<engine::ScriptedXRDevice>();
    device_ = device.get();
    world.time().setFixedDeltaTime(kStep);
    world.addSystem<engine::XRSystem>(world, std::move(device));
    assets = &world.addSystem<engine::Assets>(world, contentDir());
    physics = &world.addSystem<engine::PhysicsWorld>(world);
    engine::registerPhysicsComponents(assets->registry());
    engine::registerAnimationComponents(assets->registry());
    registerCoreComponents(assets->registry());
    registerPlayerComponents(assets->registry());
    registerGameComponents(assets->registry());
    world.addSystem<engine::AudioSystem>(world);  // the rig's ears
    engine::registerAudioComponents(assets->registry());
    engine::registerRenderComponents(assets->registry());
    registerHumanoidComponents(assets->registry());  // the rig's drawn hands and avatar
    registerHumanoidAssets(engine::AnimationSystem::of(world).assets());  // the avatar's poses
  }

  engine::ScriptedXRDevice& device() { return *device_; }
  engine::Scene& scene() { return world.scene(); }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.frame(kStep);
  }
  // From the next frame on the device reports the previous key changed by fill (held after).
  void input(const std::function<void(engine::XRState&)>& fill) {
    const double t = world.time().realtimeSinceStartup() + kStep;
    device_->timeline().addKey(t, [&](engine::TimelineFrame& f) { fill(f.xr); });
  }
  engine::GameObject& staticBox(const char* name, engine::Vec3 center, engine::Vec3 size) {
    engine::GameObject& g = scene().createObject(name);
    g.transform().setPosition(center);
    g.addComponent<engine::BoxCollider>().setSize(size);
    return g;
  }

  engine::World world;
  engine::Assets* assets = nullptr;
  engine::PhysicsWorld* physics = nullptr;

 private:
  engine::ScriptedXRDevice* device_ = nullptr;
};

// A rig whose root and piston are kinematic and whose ball floats free of everything (no
// gravity, no drag, no speed cap), so that the angular velocity the controller sets is what
// the ball keeps. The floor lies under the piston unless `floor` is false.
struct LogicRig {
  engine::GameObject* root = nullptr;
  engine::GameObject* head = nullptr;
  engine::GameObject* direction = nullptr;
  engine::GameObject* piston = nullptr;
  engine::GameObject* spinner = nullptr;
  engine::GameObject* floor = nullptr;
  PlayerController* pc = nullptr;
  engine::ConfigurableJoint* joint = nullptr;
  engine::Rigidbody* ball = nullptr;
  engine::Rigidbody* body = nullptr;

  explicit LogicRig(LocoWorld& w, bool withFloor = true, bool kinematicRoot = true) {
    engine::Scene& s = w.scene();
    if (withFloor) floor = &w.staticBox("Floor", {0, -0.05f, 0}, {20, 0.1f, 20});
    root = &s.createObject("Player");
    root->setTag("Player");
    body = &root->addComponent<engine::Rigidbody>();
    body->setIsKinematic(kinematicRoot);
    body->setUseGravity(false);
    root->addComponent<engine::SphereCollider>().setRadius(0.1f);
    root->setLayer(3);
    root->transform().setPosition({0, 0, 0});
    VRInput& in = root->addComponent<VRInput>();
    in.leftSource = engine::XRHand::Left;
    in.rightSource = engine::XRHand::Right;

    head = &s.createObject("MainCamera");
    head->setTag("MainCamera");
    head->transform().setParent(&root->transform(), false);
    head->addComponent<XRPoseDriver>().source = XRPoseDriver::Source::Head;

    direction = &s.createObject("Direction");
    direction->transform().setParent(&root->transform(), false);
    direction->addComponent<DirectionTracker>().source = &head->transform();

    piston = &s.createObject("Piston");
    piston->transform().setParent(&root->transform(), false);
    piston->transform().setLocalPosition({0, 0.2f, 0});
    engine::Rigidbody& pb = piston->addComponent<engine::Rigidbody>();
    pb.setIsKinematic(true);
    pb.setUseGravity(false);
    piston->setLayer(3);
    joint = &anchorJoint(*piston);

    spinner = &s.createObject("Spinner");
    spinner->transform().setParent(&root->transform(), false);
    spinner->transform().setLocalPosition({0, 5, 0});
    spinner->setLayer(3);
    ball = &spinner->addComponent<engine::Rigidbody>();
    ball->setUseGravity(false);
    ball->setAngularDrag(0);
    ball->setMaxAngularVelocity(1e6f);
    spinner->addComponent<engine::SphereCollider>().setRadius(0.2f);

    pc = &root->addComponent<PlayerController>();
    pc->locomotionPiston = &pb;
    pc->locomotionSpinner = ball;
    pc->direction = &direction->transform();
    pc->groundLayer = static_cast<int>(~((1u << 2) | (1u << 3)));
  }
};

}  // namespace locotest
