// The weapon templates as the game loads them: each one spawns whole, and the wiring inside them
// (references, event bindings, collider lists) does what the components expect.
#include "app/GameSetup.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"
#include "weapons/Arrow.h"
#include "weapons/Axe.h"
#include "weapons/CrossBow.h"
#include "weapons/Granade.h"
#include "weapons/GranadeSplint.h"
#include "weapons/PlasmaBomb.h"
#include "weapons/RPG.h"
#include "weapons/RPGRocket.h"
#include "weapons/SpringBomb.h"
#include "weapons/SpringGun.h"
#include "weapons/ZovExplosion.h"
#include "weapons/ZovKnifePhysics.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Vec3;

constexpr float kStep = 1.0f / 90.0f;

// The complete game set-up in a temporary save folder, with helpers to spawn templates and advance
// time. A failed set-up is only recorded as a test failure by the constructor, so assets may be
// null afterwards and spawn has to cope with that.
struct GameWorld {
  testsupport::TempDir data{"weapon_templates"};  // the save folder, outliving the world
  engine::World world;
  engine::Assets* assets = nullptr;
  GameWorld() {
    zovapp::GameSetupOptions o;
    o.dataDir = data.path();
    EXPECT_TRUE(zovapp::setUpGameWorld(world, std::move(o)));
    assets = engine::Assets::get(world);
  }
  // Returns null when there are no assets or the name has no template, so callers check the result
  // before using it.
  GameObject* spawn(const std::string& name, const Vec3& at, const Quat& rot = Quat::identity()) {
    GameObject* t = assets ? assets->templateObject(name) : nullptr;
    return t ? &engine::instantiate(*t, at, rot) : nullptr;
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
  }
  // Adding 0.5 rounds to the nearest frame count. kStep as a float is slightly above 1/90, so 1.0
  // / kStep falls just short of 90 and plain truncation would run 89 frames.
  void run(double s) { step(static_cast<int>(s / kStep + 0.5)); }
  // Counts root objects by exact name, leaving out those already marked for destruction. Children
  // are not looked at, so an object parented to another does not count.
  int copies(const std::string& name) {
    int n = 0;
    for (GameObject* g : world.scene().roots()) n += g->name() == name && !g->isPendingDestroy() ? 1 : 0;
    return n;
  }
};

// Each instantiation is a plain function with the same signature, which lets the table below pair
// a template name with a component type. A null object gives false.
template <class T>
bool carries(GameObject* g) {
  return g && g->getComponent<T>();
}

TEST(WeaponTemplates, EachSpawnsWithItsWeapon) {
  GameWorld w;
  ASSERT_NE(w.assets, nullptr);
  const std::pair<const char*, bool (*)(GameObject*)> cases[] = {
      {"Knife", carries<ZovKnifePhysics>},   {"Axe", carries<Axe>},
      {"Granade", carries<Granade>},         {"Explosion", carries<ZovExplosion>},
      {"PlasmaBomb", carries<PlasmaBomb>},   {"RPG", carries<RPG>},
      {"RPGRocket", carries<RPGRocket>},     {"CrossBow", carries<CrossBow>},
      {"Arrow", carries<Arrow>},             {"SpringGun", carries<SpringGun>},
      {"SpringBomb", carries<SpringBomb>},   {"KnifeBlood", carries<engine::AudioSource>},
      {"ExplosionEffect", carries<engine::AudioSource>},
  };
  // Spawns are 1.5 m apart, from x = -4.5 for the first row to 13.5 for the thirteenth. No frame
  // is run in this test, so the objects are examined just as they were spawned.
  float x = -6;
  for (const auto& [name, check] : cases) {
    SCOPED_TRACE(name);
    GameObject* g = w.spawn(name, {x += 1.5f, 5, 10});
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(check(g));
  }
  // The knife's references point into its own copy.
  GameObject* knife = w.spawn("Knife", {0, 5, 12});
  auto* k = knife->getComponent<ZovKnifePhysics>();
  ASSERT_EQ(k->bladeColliders.size(), 1u);
  // If instantiation left references pointing at the template, this would be the template's object
  // and not the spawned knife.
  EXPECT_EQ(&k->bladeColliders[0]->gameObject(), knife);
  EXPECT_EQ(k->tip.get(), knife->transform().find("Tip"));
}

// Without gravity the knife flies straight along z at the box. The loop stops at the first
// connection and allows at most 90 frames, one second, in which 1.5 m/s covers far more than the
// 0.5 m between the two origins.
TEST(WeaponTemplates, KnifeStabsABox) {
  GameWorld w;
  engine::PhysicsWorld::get(w.world)->setGravity({0, 0, 0});
  GameObject* box = w.spawn("HeavyBox", {0, 5, 0.5f});
  GameObject* knife = w.spawn("Knife", {0, 5, 0});
  ASSERT_TRUE(box && knife);
  w.step();
  knife->getComponent<Rigidbody>()->setVelocity({0, 0, 1.5f});
  auto* k = knife->getComponent<ZovKnifePhysics>();
  for (int i = 0; i < 90 && k->connectedObjects.empty(); ++i) w.step();
  ASSERT_EQ(k->connectedObjects.size(), 1u);
  EXPECT_EQ(k->connectedObjects[0].mainObject.get(), box);
}

TEST(WeaponTemplates, PullingTheGranadesPinLightsItsFuse) {
  GameWorld w;
  GameObject* g = w.spawn("Granade", {0, 0.1f, 3});
  ASSERT_NE(g, nullptr);
  w.step();
  engine::Transform* pin = g->transform().find("Pin");
  ASSERT_NE(pin, nullptr);
  // Invoking the event directly stands in for a hand taking the pin, so this exercises the
  // bindings stored in the template and not the grab itself.
  pin->gameObject().getComponent<ZovGrabInteractable>()->OnSelectEnter.invoke();
  EXPECT_EQ(pin->parent(), nullptr);
  EXPECT_FALSE(pin->gameObject().getComponent<Rigidbody>()->isKinematic());
  auto* granade = g->getComponent<Granade>();
  EXPECT_TRUE(granade->Triggerd);
  // The extra 0.1 s is nine frames beyond the fuse, enough for the grenade to be replaced by its
  // effect and for the short-lived explosion object to come and go.
  w.run(granade->TimeUntilExplode + 0.1);
  EXPECT_EQ(w.copies("Granade"), 0);
  EXPECT_EQ(w.copies("ExplosionEffect"), 1);
  EXPECT_EQ(w.copies("Explosion"), 0);  // gone on its second frame
}

TEST(WeaponTemplates, RocketLoadsAndLocksInTheLauncher) {
  GameWorld w;
  engine::PhysicsWorld::get(w.world)->setGravity({0, 0, 0});
  GameObject* launcher = w.spawn("RPG", {0, 2, 5});
  ASSERT_NE(launcher, nullptr);
  // A kinematic launcher is not pushed away by the rocket, so the approach stays the same on every
  // run.
  launcher->getComponent<Rigidbody>()->setIsKinematic(true);
  GameObject* rocket = w.spawn("RPGRocket", {0, 2, 5.7f});
  ASSERT_NE(rocket, nullptr);
  w.step();
  auto* rpg = launcher->getComponent<RPG>();
  Rigidbody& body = *rocket->getComponent<Rigidbody>();
  // The rocket starts 0.7 m in front and is driven back at 0.8 m/s. 120 frames are 1.33 s, or
  // about 1.07 m of travel, so it has room to reach the lock.
  for (int i = 0; i < 120 && !rpg->locked; ++i) {
    // The velocity is set again before each frame because contacts and joints change it during the
    // step.
    body.setVelocity({0, 0, -0.8f});
    w.step();
    // From loading onwards one of the two joints must hold the rocket after every frame, including
    // the frame that swaps them. Once locked, it is fJoint that has to exist.
    if (rpg->rocketLoaded) {
      EXPECT_TRUE(rpg->cJoint || rpg->fJoint);
    }
  }
  EXPECT_EQ(rpg->rocketLoaded.get(), rocket->getComponent<RPGRocket>());
  EXPECT_TRUE(rpg->locked);
  EXPECT_TRUE(rpg->fJoint);
}

}  // namespace
