#pragma once
// The game's own world (every system and component the game registers, scripted XR device)
// with the test room loaded and one active ragdoll spawned from its template. Scenario tests
// step it one physics step per frame and read what a player would see.
#include "app/GameSetup.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"
#include "ragdoll/ZovActiveRagdoll.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace ragdolltest {

inline constexpr float kH = 1.0f / 90.0f;

struct RagdollWorld {
  testsupport::TempDir data{"ragdoll"};  // the save folder, outliving the world
  engine::World world;
  engine::ScriptedXRDevice* device = nullptr;
  engine::GameObject* player = nullptr;
  engine::GameObject* main = nullptr;  // the ragdoll's main object
  ZovRagdoll::ZovActiveRagdoll* rig = nullptr;

  // The ragdoll stands at `at` (feet on the room's floor), facing +z, away from the player.
  // Without the room: a bare floor and the ragdoll, nothing else.
  explicit RagdollWorld(engine::Vec3 at = {1.5f, 0, -1.5f}, bool room = true) {
    zovapp::GameSetupOptions options;
    options.contentDir = zovapp::findContentDir();
    options.dataDir = data.path();
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    device = dev.get();
    options.device = std::move(dev);
    zovapp::setUpGameWorld(world, std::move(options));
    if (room) {
      EXPECT_TRUE(engine::SceneManager::get(world)->loadSceneNow(0));
      player = world.scene().findWithTag("Player");
    } else {
      engine::GameObject& floor = world.scene().createObject("Floor");
      floor.transform().setPosition({0, -0.1f, 0});
      floor.addComponent<engine::BoxCollider>().setSize({12, 0.2f, 12});
    }
    engine::GameObject* t = engine::Assets::get(world)->templateObject("ActiveRagdoll");
    EXPECT_NE(t, nullptr);
    if (!t) return;
    main = &engine::instantiate(*t, at, engine::Quat::identity());
    rig = main->getComponent<ZovRagdoll::ZovActiveRagdoll>();
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.frame(kH);
  }
  void run(double seconds) { step(static_cast<int>(seconds / kH + 0.5)); }
  // Errors logged, apart from the game data's "File not found." for the fresh save folder.
  int errors() {
    int n = 0;
    for (const auto& e : world.log().entries())
      if (e.level == engine::LogLevel::Error && e.text != "File not found.") ++n;
    return n;
  }
  // Steps until pred() holds after a frame; false after maxSeconds.
  bool runUntil(const std::function<bool()>& pred, double maxSeconds) {
    const int n = static_cast<int>(maxSeconds / kH + 0.5);
    for (int i = 0; i < n; ++i) {
      step();
      if (pred()) return true;
    }
    return false;
  }
  double now() const { return world.time().realtimeSinceStartup(); }

  ZovRagdoll::RagdollBone& bone(size_t i) { return rig->ragdollBones.at(i); }
  engine::Rigidbody& hipsBody() { return *rig->ragdollBones.at(0).rb; }
  float hipsError() { return rig->ragdollBones.at(0).boneTracker->rotationError.magnitude(); }
  bool anyTrackerActive() {
    for (auto& b : rig->ragdollBones)
      if (b.boneTracker && b.boneTracker->isActive) return true;
    return false;
  }
  bool allTrackersActive() {
    for (auto& b : rig->ragdollBones)
      if (!b.boneTracker || !b.boneTracker->isActive) return false;
    return true;
  }
  // A hard shove: every bone of the upper body gets a velocity change (m/s) and the hips a
  // spin (rad/s) about the world x axis, as a running tackle would give.
  void shove(const engine::Vec3& push, float spin) {
    for (size_t i = 0; i < 9; ++i)
      if (auto* b = rig->ragdollBones[i].rb.get()) b->addForce(push, engine::ForceMode::VelocityChange);
    hipsBody().addTorque({spin, 0, 0}, engine::ForceMode::VelocityChange);
  }
};

}  // namespace ragdolltest
