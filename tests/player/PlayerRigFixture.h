#pragma once
// A world the way the game runs the player rig: scripted XR device, content folder, physics,
// every component type the rig template uses. Scenario tests drive it through the device's
// timeline and step it at one physics step per frame.
#include "content/HumanoidAssets.h"
#include "content/HumanoidComponents.h"
#include "core/CoreComponents.h"
#include "core/PositionTracker.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/World.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"
#include "interaction/InteractionComponents.h"
#include "interaction/ZovInteractor.h"
#include "player/PhysicalHand.h"
#include "player/PlayerComponents.h"
#include "player/PlayerLayers.h"
#include "player/PlayerController.h"
#include "player/VRInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace zovtest {

inline std::filesystem::path contentDir() {
  if (const char* env = std::getenv("ZOV_CONTENT_DIR"); env && *env) return env;
  return std::filesystem::path(ZOV_SOURCE_DIR) / "content";
}

// The rig template's rest pose in tracking space: head at 1.7 m, controllers in front of the
// hips. The device's own default puts both controllers at the origin (the floor).
inline void restPose(engine::TimelineFrame& f) {
  f.xr.head = {{0, 1.7f, 0}, engine::Quat::identity()};
  f.xr.hands[0].pose = {{-0.25f, 1.1f, 0.2f}, engine::Quat::identity()};
  f.xr.hands[1].pose = {{0.25f, 1.1f, 0.2f}, engine::Quat::identity()};
}

class PlayerWorld {
 public:
  static constexpr float kStep = 1.0f / 90.0f;

  // shuffle: a seed that permutes the order of components within each callback point (the
  // host promises no order), to show hidden order dependencies.
  explicit PlayerWorld(std::optional<uint64_t> shuffle = std::nullopt) {
    world.scene().setShuffleSeed(shuffle);
    auto device = std::make_unique<engine::ScriptedXRDevice>();
    device_ = device.get();
    world.time().setFixedDeltaTime(kStep);
    world.addSystem<engine::XRSystem>(world, std::move(device));
    assets = &world.addSystem<engine::Assets>(world, contentDir());
    physics = &world.addSystem<engine::PhysicsWorld>(world);
    configurePlayerLayers(*physics);
    engine::registerPhysicsComponents(assets->registry());
    engine::registerAnimationComponents(assets->registry());
    registerCoreComponents(assets->registry());
    registerPlayerComponents(assets->registry());
    registerInteractionComponents(assets->registry());
    // The rig's head camera, ears and drawn hands.
    world.addSystem<engine::AudioSystem>(world);
    engine::registerAudioComponents(assets->registry());
    engine::registerRenderComponents(assets->registry());
    registerHumanoidComponents(assets->registry());
    // The avatar's skeleton is posed and its IK pass run by the animation system.
    registerHumanoidAssets(engine::AnimationSystem::of(world).assets());
  }

  engine::ScriptedXRDevice& device() { return *device_; }
  engine::Timeline& timeline() { return device_->timeline(); }
  engine::Scene& scene() { return world.scene(); }

  // Spawns the player rig template at the origin, standing on a floor; null (with the log's
  // error) on failure.
  engine::GameObject* spawnRig() {
    staticBox("Floor", {0, -0.05f, 0}, {8, 0.1f, 8});
    engine::GameObject* t = assets->templateObject("PlayerRig");
    if (!t) return nullptr;
    rig = &engine::instantiate(*t);
    // These cases are about the hands of a standing player: hold the rig root where it was
    // placed instead of letting it ride its locomotion ball (locomotion has its own tests).
    if (auto* body = rig->getComponent<engine::Rigidbody>()) body->setIsKinematic(true);
    if (auto* walk = rig->getComponent<PlayerController>()) walk->setEnabled(false);
    return rig;
  }

  // Device time of the frame that runs next (the device is sampled at real time).
  double nextFrameTime() const { return world.time().realtimeSinceStartup() + kStep; }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.frame(kStep);
  }

  engine::GameObject& tagged(const char* tag) {
    engine::GameObject* g = world.scene().findWithTag(tag);
    EXPECT_NE(g, nullptr) << tag;
    return *g;
  }
  template <class T>
  T& on(const char* tag) {
    T* c = tagged(tag).getComponent<T>();
    EXPECT_NE(c, nullptr) << T::kTypeName << " on " << tag;
    return *c;
  }

  // A static box (wall, table) with its centre at `center` and full edge lengths `size`.
  engine::GameObject& staticBox(const char* name, engine::Vec3 center, engine::Vec3 size) {
    engine::GameObject& g = world.scene().createObject(name);
    g.transform().setPosition(center);
    g.addComponent<engine::BoxCollider>().setSize(size);
    return g;
  }

  engine::World world;
  engine::Assets* assets = nullptr;
  engine::PhysicsWorld* physics = nullptr;
  engine::GameObject* rig = nullptr;

 private:
  engine::ScriptedXRDevice* device_ = nullptr;
};

}  // namespace zovtest
