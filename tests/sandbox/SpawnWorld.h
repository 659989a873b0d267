#pragma once
// A world for spawn-menu scenarios, set up the way the game runs (every component registered,
// the player rig template, the content templates), with the small room of
// tests/sandbox/scenes/SpawnRoom.json: a floor, the rig at the origin and, at (0, 1.4, 1.6),
// a character menu (Brawler, Zombie, Alien), an object menu (Box, Ball, Crate), a utility menu
// (Box, Plank) and a display menu over bodiless items. Controllers are scripted a frame at a
// time: set() changes the device state from the next frame on; frames run at 1/90 s with one
// physics step each. The rig root stays at the origin, so tracking space is world space.
#include "app/GameSetup.h"
#include "engine/assets/SceneManager.h"
#include "engine/math/Quat.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "interaction/ZovGrabInteractable.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"
#include "sandbox/SpawnSystemNPC.h"
#include "sandbox/SpawnSystemObjects.h"
#include "sandbox/SpawnSystemUtility.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spawntest {

using engine::GameObject;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

inline constexpr float kFrame = 1.0f / 90.0f;
inline constexpr int kLeft = 0, kRight = 1;  // XR hand indices

struct SpawnWorld {
  testsupport::TempDir data{"spawn_menus"};  // the save folder, outliving the world
  engine::World w;
  engine::ScriptedXRDevice* device = nullptr;
  engine::TimelineFrame state;
  SpawnSystemNPC* npc = nullptr;
  SpawnSystemObjects* objects = nullptr;
  SpawnSystemUtility* utility = nullptr;
  SpawnSystemObjects* display = nullptr;

  explicit SpawnWorld(const char* scene = "tests/sandbox/scenes/SpawnRoom.json") {
    zovapp::GameSetupOptions o;
    o.dataDir = data.path();
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    device = dev.get();
    o.device = std::move(dev);
    if (!zovapp::setUpGameWorld(w, std::move(o))) ADD_FAILURE() << "set-up";
    state.xr.hands[kLeft].pose.position = {-0.25f, 1.0f, 0.15f};
    state.xr.hands[kRight].pose.position = {0.2f, 1.2f, 0.3f};
    device->timeline().appendFrame(0.0, state);
    const std::filesystem::path file = std::filesystem::absolute(scene);
    if (!engine::SceneManager::get(w)->loadSceneFileNow(file)) ADD_FAILURE() << "cannot load " << file;
    npc = component<SpawnSystemNPC>("Menus/CharacterMenu");
    objects = component<SpawnSystemObjects>("Menus/ObjectMenu");
    utility = component<SpawnSystemUtility>("Menus/UtilityMenu");
    display = component<SpawnSystemObjects>("Menus/DisplayMenu");
    frames(2);  // first updates: the menus find the rig
  }

  template <class T>
  T* component(const char* path) {
    GameObject* g = w.scene().find(path);
    return g ? g->getComponent<T>() : nullptr;
  }

  // Changes the scripted controllers from the next frame on.
  void set(const std::function<void(engine::XRState&)>& change) {
    change(state.xr);
    device->timeline().appendFrame(w.time().realtimeSinceStartup(), state);
  }
  // The right controller at `from`, pointing at `to` (tracking = world space here).
  void aimRight(const Vec3& from, const Vec3& to) {
    set([&](engine::XRState& x) {
      x.hands[kRight].pose.position = from;
      x.hands[kRight].pose.rotation = Quat::lookRotation(to - from);
    });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w.frame(kFrame);
  }

  // Live characters: objects whose body is enabled (previews hold theirs disabled).
  int liveCharacters() { return countBodies(true); }
  int allCharacters() { return countBodies(false); }
  int countBodies(bool enabledOnly) {
    std::vector<ZovActiveRagdollPhysics*> bodies;
    w.scene().findObjectsOfType(bodies, true);
    int n = 0;
    for (auto* b : bodies)
      if (b->gameObject().activeInHierarchy() && (!enabledOnly || b->enabled())) ++n;
    return n;
  }
  // Active objects of that name anywhere in the scene.
  int objectsNamed(const std::string& name) {
    int n = 0;
    std::vector<const Transform*> todo;
    for (const GameObject* r : w.scene().roots()) todo.push_back(&r->transform());
    while (!todo.empty()) {
      const Transform* t = todo.back();
      todo.pop_back();
      if (!t->gameObject().activeInHierarchy()) continue;
      if (t->gameObject().name() == name) ++n;
      for (const Transform* c : t->children()) todo.push_back(c);
    }
    return n;
  }
  int errors() {
    int n = 0;
    for (const auto& e : w.log().entries())
      if (e.level == engine::LogLevel::Error && e.text != "File not found.") ++n;
    return n;
  }

  // Moves the left hand onto `item` with an open hand, then closes it: the scripted grab.
  // Returns whether the item ended up held by the left hand.
  bool grabWithLeft(GameObject& item) {
    const Vec3 at = item.transform().position() - Vec3{0.06f, 0, 0};
    set([&](engine::XRState& x) { x.hands[kLeft].grip = 0; });
    for (int i = 0; i < 30; ++i) {  // about 0.3 s to reach it
      const Vec3 from = state.xr.hands[kLeft].pose.position;
      set([&](engine::XRState& x) { x.hands[kLeft].pose.position = from + (at - from) * (1.0f / float(30 - i)); });
      frames(1);
    }
    for (int i = 1; i <= 20; ++i) {
      set([&](engine::XRState& x) { x.hands[kLeft].grip = float(i) / 20.0f; });
      frames(1);
    }
    frames(5);
    const auto* grab = item.getComponent<ZovGrabInteractable>();
    return grab && grab->leftGrabbed;
  }
};

}  // namespace spawntest
