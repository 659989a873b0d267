// The sandbox scene (build index 7) as the game runs it: its demo timeline opens the menus with
// the right thumbstick, spawns a ball and replaces it with a box, takes the box out of the air
// with the left hand, then places a character on the floor with the right hand's ray and brings
// it to life. And the menu opener on its own: the click toggles, the tabs pick the page, and a
// closed menu still hands over what it spawned.
#include "app/GameSetup.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "interaction/XRGrabInteractable.h"
#include "interaction/ZovGrabInteractable.h"
#include "npc/NPCLogik.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"
#include "sandbox/SpawnMenuOpener.h"
#include "sandbox/SpawnSystemNPC.h"
#include "sandbox/SpawnSystemObjects.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

struct SandboxRun {
  testsupport::TempDir data{"sandbox_scene"};  // the save folder, outliving the world
  World w;
  ScriptedXRDevice* device = nullptr;

  explicit SandboxRun(Timeline t) {
    zovapp::GameSetupOptions o;
    o.dataDir = data.path();
    auto dev = std::make_unique<ScriptedXRDevice>(std::move(t));
    device = dev.get();
    o.device = std::move(dev);
    EXPECT_TRUE(zovapp::setUpGameWorld(w, std::move(o)));
    std::string error;
    EXPECT_TRUE(zovapp::loadSceneArgument(w, "7", error)) << error;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w.frame(1.0f / 90.0f);
  }
  template <class T>
  T* component(const char* path) {
    GameObject* g = w.scene().find(path);
    return g ? g->getComponent<T>() : nullptr;
  }
  bool active(const char* path) {
    GameObject* g = w.scene().find(path);
    return g && g->activeInHierarchy();
  }
};

TEST(SandboxScene, DemoTimelineTakesABoxAndBringsACharacterToLife) {
  Timeline t;
  std::string error;
  ASSERT_TRUE(t.loadFile(zovapp::findContentDir() / "timelines/sandbox.json", error)) << error;
  const int total = static_cast<int>((t.duration() + 0.5) * 90);
  SandboxRun run(std::move(t));
  auto* opener = run.component<SpawnMenuOpener>("SpawnMenus");
  auto* objects = run.component<SpawnSystemObjects>("SpawnMenus/ObjectMenu");
  auto* npcs = run.component<SpawnSystemNPC>("SpawnMenus/CharacterMenu");
  ASSERT_TRUE(opener && objects && npcs);
  EXPECT_FALSE(opener->open);
  run.frames(total);

  EXPECT_TRUE(opener->open);
  EXPECT_TRUE(run.active("SpawnMenus/CharacterMenu/Canvas")) << "the last tab chosen";
  // The ball was replaced by the box, which the left hand holds.
  EXPECT_EQ(run.w.scene().find("Ball"), nullptr);
  GameObject* box = nullptr;  // the spawned copy is a root (the scene's own props are not)
  for (GameObject* r : run.w.scene().roots())
    if (r->name() == "Box") box = r;
  ASSERT_NE(box, nullptr);
  auto* grab = box->getComponent<ZovGrabInteractable>();
  ASSERT_NE(grab, nullptr);
  EXPECT_TRUE(grab->leftGrabbed);
  EXPECT_FALSE(objects->hovering());
  EXPECT_EQ(objects->utilityName->getText(), "Box");
  // One character, alive and upright, a brawler that has come from where the ray put it,
  // (0.5, 0.2, 2.6), towards the player.
  EXPECT_FALSE(npcs->selected);
  std::vector<ZovActiveRagdollPhysics*> bodies;
  run.w.scene().findObjectsOfType(bodies, true);
  ASSERT_EQ(bodies.size(), 1u);
  ZovActiveRagdollPhysics& body = *bodies[0];
  EXPECT_EQ(body.gameObject().name(), "Brawler");
  EXPECT_TRUE(body.enabled());
  EXPECT_TRUE(body.isSetUp());
  auto* brain = body.gameObject().getComponent<NPCLogik>();
  ASSERT_NE(brain, nullptr);
  EXPECT_TRUE(brain->status.alive);
  const Vec3 p = body.transform().position();
  const Vec3 player = run.w.scene().findWithTag("Player")->transform().position();
  const float placedAway = std::hypot(0.5f - player.x, 2.6f - player.z);
  EXPECT_LT(std::hypot(p.x - player.x, p.z - player.z), placedAway - 0.5f) << "walked towards the player";
  EXPECT_NEAR(p.y, 0.2f, 0.05f);
  EXPECT_GT(body.transform().up().y, 0.98f) << "upright";
  for (const auto& e : run.w.log().entries())
    if (e.level == LogLevel::Error) {
      EXPECT_EQ(e.text, "File not found.") << "first run without a save";
    }
}

TEST(SandboxScene, TheThumbstickClickTogglesTheMenusAndTheTabsPickThePage) {
  Timeline t;
  auto key = [&t](double at, bool click) { t.addKey(at, [&](TimelineFrame& f) { f.xr.hands[1].thumbstickClick = click; }); };
  key(0.0, false);
  key(0.2, true);
  key(0.3, false);
  key(1.0, true);
  key(1.1, false);
  SandboxRun run(std::move(t));
  auto* opener = run.component<SpawnMenuOpener>("SpawnMenus");
  auto* objects = run.component<SpawnSystemObjects>("SpawnMenus/ObjectMenu");
  ASSERT_TRUE(opener && objects);
  run.frames(10);
  EXPECT_FALSE(run.active("SpawnMenus/CharacterMenu/Canvas")) << "closed at the start";
  run.frames(30);  // 0.44 s: opened once
  ASSERT_TRUE(opener->open);
  const Transform& head = *opener->Headset;
  const Vec3 want = head.position() + Vec3{0, opener->height, 0} + Vec3{0, 0, opener->distance};
  EXPECT_LT(distance(opener->transform().position(), want), 0.05f) << "before the head, which looks along +z";
  EXPECT_TRUE(run.active("SpawnMenus/CharacterMenu/Canvas"));
  EXPECT_FALSE(run.active("SpawnMenus/ObjectMenu/Canvas"));
  opener->ShowPage(1);
  EXPECT_FALSE(run.active("SpawnMenus/CharacterMenu/Canvas"));
  EXPECT_TRUE(run.active("SpawnMenus/ObjectMenu/Canvas"));
  opener->ShowPage(5);  // no such page
  EXPECT_TRUE(run.active("SpawnMenus/ObjectMenu/Canvas"));

  objects->Next();
  run.frames(60);  // 1.1 s: closed again
  EXPECT_FALSE(opener->open);
  EXPECT_FALSE(run.active("SpawnMenus/ObjectMenu/Canvas"));
  EXPECT_TRUE(objects->isActiveAndEnabled()) << "a closed menu keeps its item hovering";
  EXPECT_TRUE(objects->hovering());
}

// Every item of the object menu (boxes, balls, a crate, guns with their magazines and shells,
// blades, explosives, launchers) comes out of the menu as a live, grabbable object that hovers
// at the menu with its name shown.
TEST(SandboxScene, EveryObjectMenuEntrySpawnsAGrabbableItemThatHovers) {
  SandboxRun run(Timeline{});
  auto* objects = run.component<SpawnSystemObjects>("SpawnMenus/ObjectMenu");
  ASSERT_NE(objects, nullptr);
  run.frames(2);
  const size_t count = objects->utility.size();
  ASSERT_GE(count, 12u);
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    objects->Next();
    run.frames(45);
    SCOPED_TRACE("entry " + std::to_string(objects->selectedID));
    ASSERT_TRUE(objects->hovering());
    GameObject* item = objects->spawnedUtility.get();
    ASSERT_NE(item, nullptr);
    const bool grabbable = item->getComponentInChildren<ZovGrabInteractable>() ||
                           item->getComponentInChildren<XRGrabInteractable>();  // the hand's or the host's grab
    EXPECT_TRUE(grabbable) << item->name();
    const Vec3 p = item->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << item->name();
    EXPECT_GT(p.y, 0.5f) << item->name() << " hovers, not on the floor";
    names.push_back(objects->utilityName->getText());
  }
  for (const char* want : {"Box", "Pistol", "Pistol magazine", "Rifle magazine", "Shotgun shell", "Crate"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
}

}  // namespace
