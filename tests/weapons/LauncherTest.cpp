// Launchers driven through the scripted XR device: the rocket launcher's load, lock, fire and
// unload, the crossbow's one shot per press, and the spring gun's charge flinging the rig.
#include "WeaponWorld.h"
#include "tests/interaction/grab/GrabWorld.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"
#include "interaction/XRDirectInteractor.h"
#include "interaction/XRGrabInteractable.h"
#include "interaction/ZovGrabInteractable.h"
#include "player/VRInput.h"
#include "weapons/Arrow.h"
#include "weapons/CrossBow.h"
#include "weapons/RPG.h"
#include "weapons/RPGRocket.h"
#include "weapons/RPGRocketTriggerZone.h"
#include "weapons/SpringBomb.h"
#include "weapons/SpringGun.h"

#include <memory>

namespace weapontest {
namespace {

struct Controls {
  float trigger = 0;
  float grip = 0;
};

// A WeaponWorld with the scripted XR device, a player rig root (tagged "Player", a dynamic body,
// VRInput) with its "PlayerData" child, and two controller objects tagged "LeftHand" and
// "RightHand" carrying direct interactors with 10 cm grab volumes.
struct LauncherWorld : WeaponWorld {
  engine::ScriptedXRDevice* device = nullptr;
  GameObject* player = nullptr;
  Rigidbody* rigBody = nullptr;
  XRDirectInteractor* hands[2] = {};
  Controls controls[2];

  LauncherWorld() {
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    device = dev.get();
    world.addSystem<engine::XRSystem>(world, std::move(dev));
    player = &scene().createObject("Player");
    player->setTag("Player");
    player->transform().setPosition({0, 0, -3});
    player->addComponent<engine::SphereCollider>().setRadius(0.3f);
    rigBody = &player->addComponent<Rigidbody>();
    rigBody->setMass(70);
    player->addComponent<VRInput>();
    GameObject& data = scene().createObject("PlayerData", &player->transform());
    data.setTag("PlayerData");
    data.addComponent<VRInput>();
    for (int side = 0; side < 2; ++side) {
      GameObject& hand = scene().createObject(side == 0 ? "LeftHand" : "RightHand");
      hand.setTag(side == 0 ? "LeftHand" : "RightHand");
      hand.transform().setPosition({side == 0 ? -1.0f : 1.0f, 0, 0});
      auto& volume = hand.addComponent<engine::SphereCollider>();
      volume.setRadius(0.1f);
      volume.setIsTrigger(true);
      hands[side] = &hand.addComponent<XRDirectInteractor>();
      hands[side]->handedness = side == 0 ? HandSide::LeftHand : HandSide::RightHand;
    }
    set(0, {});
  }

  // From now on, hand `side` reads these controls.
  void set(int side, Controls c) {
    const double t = world.time().realtimeSinceStartup();
    const Controls was[2] = {controls[0], controls[1]};
    controls[side] = c;
    const auto key = [](const Controls (&cs)[2]) {
      return [cs](engine::TimelineFrame& f) {
        for (int i = 0; i < 2; ++i) {
          f.xr.hands[i].trigger = cs[i].trigger;
          f.xr.hands[i].grip = cs[i].grip;
        }
      };
    };
    device->timeline().addKey(t, key(was));
    device->timeline().addKey(t + 1e-6, key(controls));
  }
};

// --- rocket launcher ---

// A launcher along +z, kinematic (so that pushes on the rocket do not move it), held in the
// player's left hand: a 1.2 m tube volume, the entry pose 0.2 m in front of its origin. Rockets
// are 0.4 m long with their entry collider 0.2 m behind their origin.
struct RocketRange : grabtest::GrabWorld {
  GameObject* launcher = nullptr;
  RPG* rpg = nullptr;
  ZovGrabInteractable* grab = nullptr;
  GameObject* explosion = nullptr;
  GameObject* prefabs = nullptr;
  engine::BoxCollider* shell = nullptr;
  static constexpr float kEntryZ = 1.4f;  // world z of the entry pose

  RocketRange() {
    engine::Scene& s = world.scene();
    prefabs = &s.createObject("Prefabs");
    prefabs->setActive(false);
    explosion = &s.createObject("RocketExplosion", &prefabs->transform());
    launcher = &s.createObject("RPG");
    launcher->transform().setPosition({-0.2f, 1.1f, 1.2f});
    shell = &launcher->addComponent<engine::BoxCollider>();
    shell->setCenter({0, -0.15f, -0.3f});
    shell->setSize({0.2f, 0.05f, 1.2f});
    launcher->addComponent<Rigidbody>().setIsKinematic(true);
    grab = &launcher->addComponent<ZovGrabInteractable>();
    rpg = &launcher->addComponent<RPG>();
    rpg->ignoreRPGCollider.emplace_back(shell);
    GameObject& tube = s.createObject("Tube", &launcher->transform());
    tube.transform().setLocalPosition({0, 0, -0.3f});
    auto& volume = tube.addComponent<engine::BoxCollider>();
    volume.setSize({0.2f, 0.2f, 1.2f});
    volume.setIsTrigger(true);
    rpg->triggerZone = &tube.addComponent<RPGRocketTriggerZone>();
    GameObject& enter = s.createObject("RocketEnter", &launcher->transform());
    enter.transform().setLocalPosition({0, 0, 0.2f});
    rpg->rocketEnterTransform = &enter.transform();
  }

  // The left hand takes the launcher by its tube.
  void hold() {
    move(0, toTracking({-0.2f, 1.05f, 0.8f}), 0, 0.3);
    run(0.4);
    setGrip(0, 1);
    run(0.2);
    ASSERT_TRUE(grab->leftGrabbed);
  }

  RPGRocket& rocket(const std::string& name, const Vec3& at) {
    engine::Scene& s = world.scene();
    GameObject& r = s.createObject(name);
    r.transform().setPosition(at);
    auto& hull = r.addComponent<engine::BoxCollider>();
    hull.setSize({0.08f, 0.08f, 0.4f});
    auto& body = r.addComponent<Rigidbody>();
    body.setMass(2);
    body.setUseGravity(false);
    auto& rocket = r.addComponent<RPGRocket>();
    rocket.ignoreRocketColliders.emplace_back(&hull);
    rocket.explosionEffectPrefab = explosion;
    GameObject& entry = s.createObject(RPG::kRocketTriggerName, &r.transform());
    entry.transform().setLocalPosition({0, 0, -0.2f});
    auto& sphere = entry.addComponent<engine::SphereCollider>();
    sphere.setRadius(0.03f);
    sphere.setIsTrigger(true);
    return rocket;
  }

  // Pushes the loaded rocket in along -z until it is `depth` past the entry pose, then stops it.
  void pushTo(RPGRocket& r, float depth) {
    Rigidbody& b = *r.rigid;
    for (int i = 0; i < 300 && kEntryZ - r.transform().position().z < depth; ++i) {
      b.setVelocity({0, 0, -0.6f});
      step();
    }
    b.setVelocity({});
    step(3);
  }
  int explosions() {
    int n = 0;
    for (GameObject* g : world.scene().roots()) n += g->name() == "RocketExplosion" && !g->isPendingDestroy() ? 1 : 0;
    return n;
  }
  // The launcher's shell and the rocket's hull do not collide.
  bool ignored(RPGRocket& r) {
    return physics->getIgnoreCollision(*shell, *r.gameObject().getComponent<engine::BoxCollider>());
  }
  // A full pull of hand `side`'s trigger.
  void pull(int side) {
    trigger(side, 1);
    step(3);
    trigger(side, 0);
    step(2);
  }
  void trigger(int side, float value) {
    const double t = now();
    device->timeline().addKey(t, [](engine::TimelineFrame&) {});
    device->timeline().addKey(t + 1e-6, [side, value](engine::TimelineFrame& f) { f.xr.hands[side].trigger = value; });
  }
  GameObject& staticBox(const Vec3& at, const Vec3& size) {
    GameObject& g = world.scene().createObject("Block");
    g.transform().setPosition(at);
    g.addComponent<engine::BoxCollider>().setSize(size);
    return g;
  }
  engine::Scene& scene() { return world.scene(); }
};

RPGRocket& loadRocket(RocketRange& r, const std::string& name = "Rocket") {
  RPGRocket& rocket = r.rocket(name, {-0.2f, 1.1f, RocketRange::kEntryZ + 0.3f});
  rocket.gameObject().getComponent<Rigidbody>()->setVelocity({0, 0, -0.5f});
  for (int i = 0; i < 90 && !r.rpg->cJoint; ++i) r.step();
  EXPECT_EQ(r.rpg->rocketLoaded.get(), &rocket);
  return rocket;
}

TEST(RocketLauncher, SlidesThenLocksFiresOnTheHoldingHandsTriggerAndExplodesOnce) {
  RocketRange r;
  r.hold();
  RPGRocket& rocket = loadRocket(r);
  ASSERT_TRUE(r.rpg->cJoint);
  EXPECT_TRUE(r.ignored(rocket));

  r.pushTo(rocket, 0.4f);
  EXPECT_FALSE(r.rpg->locked);
  EXPECT_TRUE(r.rpg->cJoint);
  EXPECT_NEAR(rocket.transform().position().x, -0.2f, 1e-3f);  // only along the tube
  EXPECT_NEAR(rocket.transform().position().y, 1.1f, 1e-3f);
  r.pull(0);
  EXPECT_FALSE(rocket.lunched);  // loaded but not locked: no shot
  r.pull(1);                     // the right hand does not hold it
  EXPECT_FALSE(rocket.lunched);

  r.pushTo(rocket, 0.6f);
  EXPECT_TRUE(r.rpg->locked);
  EXPECT_TRUE(r.rpg->fJoint);
  EXPECT_FALSE(r.rpg->cJoint);
  r.pull(1);
  EXPECT_FALSE(rocket.lunched);
  r.staticBox({0, 1, 5}, {4, 4, 0.2f});
  r.pull(0);
  ASSERT_TRUE(rocket.lunched);
  EXPECT_FALSE(r.rpg->rocketLoaded);
  EXPECT_FALSE(r.rpg->fJoint);
  EXPECT_FALSE(r.rpg->locked);
  EXPECT_GT(rocket.rigid->velocity().z, 0.9f);
  EXPECT_EQ(r.explosions(), 0);
  GameObject* rocketObject = &rocket.gameObject();
  for (int i = 0; i < 600 && r.scene().find("Rocket") == rocketObject; ++i) r.step();
  EXPECT_EQ(r.scene().find("Rocket"), nullptr);
  EXPECT_EQ(r.explosions(), 1);
  r.step(30);
  EXPECT_EQ(r.explosions(), 1);
}

TEST(RocketLauncher, AnUnfiredRocketNeverExplodes) {
  RocketRange r;
  RPGRocket& rocket = r.rocket("Rocket", {3, 1, 1});
  r.staticBox({3, 1, 2}, {1, 1, 0.2f});
  r.step();
  rocket.rigid->setVelocity({0, 0, 3});
  r.run(1.0);
  EXPECT_NE(r.scene().find("Rocket"), nullptr);
  EXPECT_EQ(r.explosions(), 0);
}

TEST(RocketLauncher, OnlyTheLoadedRocketLeavingUnloadsIt) {
  RocketRange r;
  RPGRocket& first = loadRocket(r);
  // A second rocket's entry collider passes through the tube volume, in and out.
  RPGRocket& second = r.rocket("Passer", {0.4f, 1.4f, 0.9f});
  r.step();
  second.rigid->setVelocity({-3, 0, 0});
  r.run(0.6);
  ASSERT_LT(second.transform().position().x, -0.8f);
  EXPECT_EQ(r.rpg->rocketLoaded.get(), &first);
  EXPECT_TRUE(r.rpg->cJoint);
  // Pulled back out, the loaded one unloads and collides with the launcher again.
  for (int i = 0; i < 120 && r.rpg->rocketLoaded; ++i) {
    first.rigid->setVelocity({0, 0, 1});
    r.step();
  }
  r.step();
  EXPECT_FALSE(r.rpg->rocketLoaded);
  EXPECT_FALSE(r.rpg->cJoint);
  EXPECT_FALSE(r.ignored(first));
}

TEST(RocketLauncher, ALockedRocketThatGoesTakesItsWeldAndTheLock) {
  RocketRange r;
  r.hold();
  RPGRocket& first = loadRocket(r);
  r.pushTo(first, 0.6f);
  ASSERT_TRUE(r.rpg->locked);
  ASSERT_TRUE(r.rpg->fJoint);
  // Its entry collider goes (the rocket is taken apart): the rocket is unloaded.
  first.transform().find(RPG::kRocketTriggerName)->gameObject().getComponent<engine::SphereCollider>()->setEnabled(false);
  r.step(2);
  EXPECT_FALSE(r.rpg->rocketLoaded);
  EXPECT_FALSE(r.rpg->fJoint);
  EXPECT_FALSE(r.rpg->locked);
  // The next rocket loads on the slide joint and cannot be fired until it locks.
  r.scene().destroy(&first.gameObject());
  r.step();
  RPGRocket& next = loadRocket(r, "Next");
  EXPECT_TRUE(r.rpg->cJoint);
  r.pull(0);
  EXPECT_FALSE(next.lunched);
  r.pushTo(next, 0.6f);
  r.pull(0);
  EXPECT_TRUE(next.lunched);
}

// --- crossbow ---

TEST(CrossBowShots, OncePerPressOfTheRightTrigger) {
  LauncherWorld w;
  GameObject& arrowPrefab = w.prefab("Bolt");
  arrowPrefab.addComponent<Arrow>();
  GameObject& bow = w.scene().createObject("CrossBow");
  bow.transform().setPosition({1.0f, 0, 0.05f});
  bow.addComponent<engine::BoxCollider>().setSize({0.1f, 0.1f, 0.3f});
  auto& body = bow.addComponent<Rigidbody>();
  body.setUseGravity(false);
  bow.addComponent<XRGrabInteractable>();
  auto& crossbow = bow.addComponent<CrossBow>();
  crossbow.ArrowPrefab = &arrowPrefab;
  const auto bolts = [&] {
    int n = 0;
    for (GameObject* g : w.scene().roots()) n += g->name() == "Bolt" ? 1 : 0;
    return n;
  };
  w.set(1, {1, 0});  // not held: the trigger does nothing
  w.step(5);
  EXPECT_EQ(bolts(), 0);
  w.set(1, {0, 1});
  w.step(5);
  ASSERT_TRUE(bow.getComponent<XRGrabInteractable>()->isSelected);
  for (int press = 1; press <= 3; ++press) {
    w.set(1, {0.5f, 1});
    w.step(10);
    EXPECT_EQ(bolts(), press);
    w.set(1, {0.05f, 1});
    w.step(3);
  }
  EXPECT_EQ(bolts(), 3);
}

// --- spring gun ---

TEST(SpringGunShot, TheChargeInheritsTheRigsVelocityAndFlingsItAtTwoSeconds) {
  LauncherWorld w;
  GameObject& bombPrefab = w.prefab("SpringCharge");
  bombPrefab.addComponent<engine::SphereCollider>().setRadius(0.05f);
  bombPrefab.addComponent<Rigidbody>().setUseGravity(false);
  auto& charge = bombPrefab.addComponent<SpringBomb>();
  GameObject& effect = w.scene().createObject("Glow", &bombPrefab.transform());
  effect.setActive(false);
  charge.Effect = &effect;

  GameObject& gunObject = w.scene().createObject("SpringGun");
  gunObject.transform().setPosition({-1.0f, 0, 0.05f});
  gunObject.addComponent<engine::BoxCollider>().setSize({0.05f, 0.05f, 0.2f});
  gunObject.addComponent<Rigidbody>().setUseGravity(false);
  auto& grab = gunObject.addComponent<XRGrabInteractable>();
  auto& gun = gunObject.addComponent<SpringGun>();
  gun.SpringBombPrefab = &bombPrefab;

  w.set(0, {0, 1});  // the left hand takes it
  w.step(5);
  ASSERT_TRUE(grab.isSelected);
  w.player->getComponent<engine::SphereCollider>()->setEnabled(false);
  const Vec3 rigVelocity{1, 0, 0};
  w.rigBody->setVelocity(rigVelocity);
  w.set(0, {1, 1});
  w.step(2);
  GameObject* bomb = gun.SpringBomb.get();
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(grab.movementType, XRGrabInteractable::MovementType::Instantaneous);
  const Vec3 fired = bomb->getComponent<Rigidbody>()->velocity();
  EXPECT_NEAR((fired - (gunObject.transform().forward() * gun.ShotVelocity + rigVelocity)).magnitude(), 0.0f, 0.05f);
  w.step(10);
  EXPECT_EQ(gun.SpringBomb.get(), bomb);  // held down: one charge

  w.run(1.0);  // past FlyTime: it waits where it is, its effect on
  ASSERT_NE(w.scene().find("SpringCharge"), nullptr);
  EXPECT_TRUE(bomb->getComponent<Rigidbody>()->isKinematic());
  EXPECT_TRUE(effect.activeInHierarchy() == false);  // the template's own effect stays off
  EXPECT_TRUE(bomb->transform().find("Glow")->gameObject().activeSelf());
  const Vec3 waitAt = bomb->transform().position();
  w.run(1.0);  // past ParticleTime
  EXPECT_EQ(w.scene().find("SpringCharge"), nullptr);
  const Vec3 toward = (waitAt - w.player->transform().position()).normalized();
  EXPECT_NEAR(w.rigBody->velocity().magnitude(), charge.Velocity, 0.5f);
  EXPECT_GT(engine::dot(w.rigBody->velocity().normalized(), toward), 0.99f);
  for (const engine::LogEntry& e : w.world.log().entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

}  // namespace
}  // namespace weapontest
