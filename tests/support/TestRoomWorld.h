#pragma once
// TestRoomWorld: the whole game set up as it runs (every component registered, the rig and the
// content templates) with the test room (build index 0) loaded, driven by a scripted XR device
// whose keys the test adds, and a save folder of its own. Tests that play the room derive their
// fixture from it and add what they look up or key.
#include "app/GameSetup.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testsupport {

struct TestRoomWorld {
  TempDir data;  // the save folder; declared first, so it outlives the world
  engine::World world;
  engine::ScriptedXRDevice* device = nullptr;
  float frameTime;  // s of real time per frame

  // tag names the save folder; frameTime is the real time of one frame (s).
  explicit TestRoomWorld(const std::string& tag, float frameTime = 1.0f / 90.0f) : data(tag), frameTime(frameTime) {
    zovapp::GameSetupOptions o;
    auto d = std::make_unique<engine::ScriptedXRDevice>();
    device = d.get();
    o.device = std::move(d);
    o.dataDir = data.path();
    EXPECT_TRUE(zovapp::setUpGameWorld(world, std::move(o)));
    std::string error;
    EXPECT_TRUE(zovapp::loadSceneArgument(world, "0", error)) << error;
  }

  double now() const { return world.time().realtimeSinceStartup(); }
  // Frames of frameTime until the real time (the device's clock) reaches t.
  void runUntil(double t) {
    while (now() < t - 1e-6) world.frame(frameTime);
  }
  // The component T on the object at `path`, or null.
  template <class T>
  T* find(const char* path) {
    engine::GameObject* g = world.scene().find(path);
    return g ? g->getComponent<T>() : nullptr;
  }
};

}  // namespace testsupport
