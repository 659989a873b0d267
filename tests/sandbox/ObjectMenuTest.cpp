// The object menus: next/previous wrapping for every menu, the hovering item and its hand-over
// to a hand, replacement, the one "target", the display, and quit or reset when nothing hovers
// or a hand has the item.
#include "SpawnWorld.h"

#include "core/PositionTracker.h"
#include "engine/assets/Instantiate.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MaterialAsset.h"

#include <functional>

namespace {

using namespace spawntest;

TEST(SpawnMenus, NextAndPrevWrapFromMinusOneZeroAndTheLastEntry) {
  SpawnWorld s;
  s.aimRight({0.2f, 1.2f, 0.3f}, {0.5f, 0, 2.2f});  // previews need a floor to stand on
  struct Case {
    int start;
    bool next;
    int want;
  };
  // Both menus list three entries.
  const Case cases[] = {{-1, true, 0}, {-1, false, 2}, {0, true, 1}, {0, false, 2}, {2, true, 0}, {2, false, 1}};
  const char* characters[] = {"Brawler", "Zombie", "Alien"};
  const char* items[] = {"Box", "Ball", "Crate"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.start << (c.next ? " next" : " prev"));
    s.npc->selectedID = c.start;
    c.next ? s.npc->next() : s.npc->prev();
    EXPECT_EQ(s.npc->selectedID, c.want);
    EXPECT_EQ(s.npc->utilityName->getText(), characters[c.want]) << "that entry was spawned";

    s.objects->selectedID = c.start;
    c.next ? s.objects->Next() : s.objects->Prev();
    EXPECT_EQ(s.objects->selectedID, c.want);
    ASSERT_NE(s.objects->spawnedUtility.get(), nullptr);
    EXPECT_EQ(s.objects->utilityName->getText(), items[c.want]);
    s.frames(1);
  }
  EXPECT_EQ(s.allCharacters(), 1) << "each choice replaced the preview";
  // The utility menu, same behaviour under its own names: two entries.
  s.utility->next();
  EXPECT_EQ(s.utility->selectedID, 1);
  s.utility->next();
  EXPECT_EQ(s.utility->selectedID, 0);
  s.utility->prev();
  EXPECT_EQ(s.utility->selectedID, 1);
  EXPECT_EQ(s.utility->utilityName->getText(), "Plank");
}

TEST(SpawnMenus, AHoveringItemSettlesAtTheHoverPointAndAGrabTakesItOver) {
  SpawnWorld s;
  s.objects->SpawnUtilityByID(0);
  GameObject* item = s.objects->spawnedUtility.get();
  ASSERT_NE(item, nullptr);
  engine::Ref<PositionTracker> tracker = s.objects->pt;
  ASSERT_TRUE(tracker);
  EXPECT_FLOAT_EQ(tracker->Tensor, 0.1f);
  EXPECT_TRUE(tracker->massRelative);
  EXPECT_FLOAT_EQ(tracker->PositionProportional, 800);
  ASSERT_NE(s.objects->ptTarget.get(), nullptr);
  EXPECT_EQ(s.objects->ptTarget->gameObject().name(), "target");
  EXPECT_EQ(tracker->TransTarget.get(), s.objects->ptTarget.get());
  const Vec3 templatePose = s.objects->utility[0]->transform().position();
  EXPECT_LT(distance(item->transform().position(), s.objects->hoverPoint(templatePose)), 1e-4f)
      << "placed at the hover point of its template pose";

  s.frames(135);
  const Vec3 p = item->transform().position();
  // The fixed point: 0.3 m from the mid-point (raised by yOffset) towards the head.
  const Vec3 head = s.objects->Headset->position(), menu = s.objects->transform().position();
  const Vec3 mid = (menu + head) * 0.5f + Vec3{0, s.objects->yOffset, 0};
  EXPECT_LT(distance(p, s.objects->hoverPoint(p)), 0.03f);
  EXPECT_NEAR(distance(p, mid), 0.3f, 0.03f);
  EXPECT_LT(item->getComponent<engine::Rigidbody>()->velocity().magnitude(), 0.05f);
  // The target faces the menu.
  EXPECT_GT(dot(s.objects->ptTarget->forward(), (menu - s.objects->ptTarget->position()).normalized()), 0.999f);

  ASSERT_TRUE(s.grabWithLeft(*item));
  s.frames(1);
  EXPECT_EQ(s.objects->spawnedUtility.get(), nullptr);
  EXPECT_EQ(s.objects->pt.get(), nullptr);
  EXPECT_FALSE(tracker) << "the hover tracker is gone";
  const Vec3 to{-0.35f, 1.1f, 0.35f};
  s.set([&](engine::XRState& x) { x.hands[kLeft].pose.position = to; });
  s.frames(90);
  ASSERT_TRUE(item->getComponent<ZovGrabInteractable>()->leftGrabbed) << "still held";
  EXPECT_LT(distance(item->transform().position(), to), 0.15f) << "the item follows the hand, not the target";
  EXPECT_EQ(s.errors(), 0);
}

// The hover tracker forces its tensor on the item; the item gets its own inertia back when the
// tracker goes, whoever held it first: a hand that took it over (and lets go again) or the
// menu's reset. Its own inertia is the collider's (automatic) or one set on the template.
TEST(SpawnMenus, AnItemGetsItsOwnInertiaBackAfterTheHoverTracker) {
  struct Case {
    const char* name;
    bool handOver;        // a hand grabs it and lets go; else the menu resets it
    float setInertia;     // kg m^2 set on the template (0: the automatic one)
  };
  const Case cases[] = {
      {"hand-over, automatic", true, 0},
      {"hand-over, set on the template", true, 0.004f},
      {"reset, automatic", false, 0},
      {"reset, set on the template", false, 0.004f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnWorld s;
    GameObject* original = s.objects->utility[0].get();
    ASSERT_NE(original, nullptr);
    if (c.setInertia > 0)
      original->getComponent<engine::Rigidbody>()->setInertiaTensor({c.setInertia, c.setInertia, c.setInertia});
    // A free copy far off, never tracked: the inertia the box has of its own.
    GameObject& twin = engine::instantiate(*original, {5, 0.3f, -5}, Quat{});
    s.objects->SpawnUtilityByID(0);
    GameObject* item = s.objects->spawnedUtility.get();
    ASSERT_NE(item, nullptr);
    s.frames(60);
    auto* body = item->getComponent<engine::Rigidbody>();
    const Vec3 own = twin.getComponent<engine::Rigidbody>()->inertiaTensor();
    ASSERT_LT(own.x, 0.5f * ObjectSpawnMenu::kTrackerTensor) << "a light box: the forced tensor is far above its own";
    ASSERT_EQ(body->inertiaTensor(), (Vec3{0.1f, 0.1f, 0.1f})) << "hovering: the tracker's tensor";

    if (c.handOver) {
      ASSERT_TRUE(s.grabWithLeft(*item));
      s.frames(30);
      EXPECT_GE(body->inertiaTensor().x, ZovGrabInteractable::kInertiaFloor) << "held: floored";
      s.set([](engine::XRState& x) { x.hands[kLeft].grip = 0; });
      s.frames(10);
      ASSERT_FALSE(item->getComponent<ZovGrabInteractable>()->isSelected);
    } else {
      s.objects->ResetSelection();
      s.frames(2);
    }
    EXPECT_FALSE(s.objects->pt) << "the hover tracker is gone";
    EXPECT_EQ(body->automaticInertiaTensor(), c.setInertia == 0);
    const Vec3 now = body->inertiaTensor();
    EXPECT_NEAR(now.x, own.x, 1e-6f);
    EXPECT_NEAR(now.y, own.y, 1e-6f);
    EXPECT_NEAR(now.z, own.z, 1e-6f);
  }
}

TEST(SpawnMenus, ANewSpawnReplacesTheHoveringItemAndReusesTheOneTarget) {
  SpawnWorld s;
  for (ObjectSpawnMenu* menu : {static_cast<ObjectSpawnMenu*>(s.objects), static_cast<ObjectSpawnMenu*>(s.utility)}) {
    SCOPED_TRACE(menu->typeName());
    const int targetsBefore = s.objectsNamed("target");
    auto spawn = [&](int id) {
      if (menu == s.objects)
        s.objects->SpawnUtilityByID(id);
      else
        s.utility->spawnUtilityByID(id);
    };
    spawn(0);
    engine::Ref<GameObject> first = menu->spawnedUtility;
    engine::Ref<Transform> target = menu->ptTarget;
    s.frames(10);
    spawn(1);
    s.frames(1);
    EXPECT_FALSE(first) << "replaced";
    ASSERT_TRUE(menu->spawnedUtility);
    EXPECT_EQ(menu->ptTarget, target) << "the same target";
    spawn(0);
    s.frames(1);
    EXPECT_EQ(s.objectsNamed("target"), targetsBefore + 1) << "one per menu, made once";
    spawn(7);  // outside the list: nothing changes
    EXPECT_TRUE(menu->spawnedUtility);
  }
}

TEST(SpawnMenus, DisplayShowsIconAndNameOrTheQuestionMarkAndUnknown) {
  SpawnWorld s;
  ASSERT_NE(s.display, nullptr);
  s.w.scene().find("Items/Unnamed")->setName("");
  const engine::MaterialAsset& qm = *s.display->questionMark;
  struct Case {
    int id;
    const char* name;
    engine::Color color;
    const char* icon;
  };
  const Case cases[] = {
      {0, "Lamp", {0.2f, 0.6f, 0.9f, 1}, "check"},  // UtilityRef with an icon material
      {1, "Rope", qm.material.color, "questionMark"},  // UtilityRef without one
      {2, "unknown", qm.material.color, "questionMark"},  // no UtilityRef
      {3, "unknown", {0.5f, 0.5f, 0.5f, 1}, "questionMark"},  // a copy without a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    s.display->iconImage->color = {1, 0, 1, 1};
    s.display->iconImage->icon = "arrowLeft";
    s.display->SpawnUtilityByID(c.id);
    EXPECT_EQ(s.display->utilityName->getText(), c.name);
    EXPECT_EQ(s.display->iconImage->color, c.color);
    EXPECT_EQ(s.display->iconImage->icon, c.icon);
  }
  // An item nobody can grab keeps hovering.
  s.frames(30);
  EXPECT_TRUE(s.display->hovering());
}

// Quit and reset, through each menu's own operation names.
struct MenuOps {
  const char* name;
  std::function<ObjectSpawnMenu*(SpawnWorld&)> menu;
  std::function<void(SpawnWorld&)> spawn, reset, quit;
};
const MenuOps kMenus[] = {
    {"objects", [](SpawnWorld& s) -> ObjectSpawnMenu* { return s.objects; },
     [](SpawnWorld& s) { s.objects->SpawnUtilityByID(0); }, [](SpawnWorld& s) { s.objects->ResetSelection(); },
     [](SpawnWorld& s) { s.objects->OnSelectingQuit(); }},
    {"utility", [](SpawnWorld& s) -> ObjectSpawnMenu* { return s.utility; },
     [](SpawnWorld& s) { s.utility->spawnUtilityByID(0); }, [](SpawnWorld& s) { s.utility->resetSelection(); },
     [](SpawnWorld& s) { s.utility->OnSelectingQuit(); }},
};

TEST(SpawnMenus, QuitOrResetWhileIdleOrAfterAGrabDoesNothing) {
  for (const MenuOps& m : kMenus)
    for (bool quit : {false, true}) {
      SCOPED_TRACE(testing::Message() << m.name << (quit ? " quit" : " reset"));
      SpawnWorld s;
      ObjectSpawnMenu& menu = *m.menu(s);
      auto op = quit ? m.quit : m.reset;
      // Before any spawn: no tracker, no item, nothing made.
      op(s);
      op(s);
      s.frames(1);
      EXPECT_FALSE(menu.hovering());
      EXPECT_EQ(menu.pt.get(), nullptr);
      EXPECT_EQ(menu.ptTarget.get(), nullptr);

      // After a grab: the item in the hand stays there.
      m.spawn(s);
      s.frames(120);
      engine::Ref<GameObject> item = menu.spawnedUtility;
      ASSERT_TRUE(item);
      ASSERT_TRUE(s.grabWithLeft(*item));
      op(s);
      s.frames(30);
      ASSERT_TRUE(item) << "never destroyed in a hand";
      EXPECT_TRUE(item->activeInHierarchy());
      EXPECT_TRUE(item->getComponent<ZovGrabInteractable>()->leftGrabbed);
      EXPECT_FALSE(menu.hovering());
      EXPECT_EQ(menu.pt.get(), nullptr);
      EXPECT_EQ(s.errors(), 0);
    }
}

TEST(SpawnMenus, QuitHandsOverAnItemAHandTookBeforeTheMenuNoticed) {
  for (const MenuOps& m : kMenus) {
    SCOPED_TRACE(m.name);
    SpawnWorld s;
    ObjectSpawnMenu& menu = *m.menu(s);
    m.spawn(s);
    s.frames(120);
    engine::Ref<GameObject> item = menu.spawnedUtility;
    engine::Ref<PositionTracker> tracker = menu.pt;
    ASSERT_TRUE(item);
    // The menu's per-frame hand-over has not run yet when the quit comes (held off here).
    menu.setEnabled(false);
    ASSERT_TRUE(s.grabWithLeft(*item));
    ASSERT_TRUE(menu.hovering());
    m.quit(s);
    s.frames(2);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->getComponent<ZovGrabInteractable>()->leftGrabbed);
    EXPECT_FALSE(tracker) << "the hover tracker no longer pulls the held item";
    EXPECT_FALSE(menu.hovering());
  }
}

TEST(SpawnMenus, QuitRemovesAndResetLeavesTheHoveringItem) {
  for (const MenuOps& m : kMenus) {
    SCOPED_TRACE(m.name);
    SpawnWorld s;
    ObjectSpawnMenu& menu = *m.menu(s);
    m.spawn(s);
    s.frames(60);
    engine::Ref<GameObject> item = menu.spawnedUtility;
    m.quit(s);
    s.frames(1);
    EXPECT_FALSE(item) << "quit destroys it";
    EXPECT_FALSE(menu.hovering());

    m.spawn(s);
    s.frames(60);
    item = menu.spawnedUtility;
    engine::Ref<PositionTracker> tracker = menu.pt;
    m.reset(s);
    s.frames(120);
    ASSERT_TRUE(item) << "reset keeps it";
    EXPECT_FALSE(tracker);
    EXPECT_LT(item->transform().position().y, 0.2f) << "free: it fell to the floor";
    EXPECT_FALSE(menu.hovering());
  }
}

}  // namespace
