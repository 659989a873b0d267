#pragma once
// A world for the character kinds: the character world plus navigation, a "GameData" object
// with the team registry, and a scripted player: a kinematic rig root tagged "Player" (capsule,
// PlayerStatus) with its head tagged "MainCamera" 1.7 m up. The player's colliders are on
// kPlayerLayer, apart from the walls (layer 0) that the kinds' sight masks name.
// TestGun stands in for the firearm: it records the shots the brain asks for and what
// UnUseNPC did.
#include "CharacterWorld.h"

#include "content/ProceduralSounds.h"
#include "engine/audio/AudioSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/FixedJoint.h"
#include "engine/scene/Scene.h"
#include "npc/BaseGameLogic.h"
#include "npc/NPCCarriedGun.h"
#include "player/PlayerStatus.h"

#include <string>
#include <vector>

namespace chartest {

inline constexpr int kPlayerLayer = 3;
inline constexpr int kWallMask = 1;  // layer 0

class TestGun final : public NPCCarriedGun {
  ZOV_COMPONENT(TestGun)
 public:
  void RequestChamberedShot() override {
    spawn = true;
    bulletIn = true;
  }
  void UnUseNPC() override {
    ++unUsed;
    if (auto* j = gameObject().getComponent<engine::FixedJoint>()) scene().destroy(j);
    for (auto& c : colliders)
      if (c) c->setActive(true);
  }
  // Fires in its own update, as the firearm does with its requests.
  void onUpdate() override {
    if (spawn && bulletIn) shots.push_back(world().time().time());
    spawn = bulletIn = false;
  }
  bool spawn = false, bulletIn = false;
  int unUsed = 0;
  std::vector<double> shots;  // game time of each shot (s)
  std::vector<engine::Ref<GameObject>> colliders;
};

struct KindsWorld : CharacterWorld {
  BaseGameLogic* logic = nullptr;
  GameObject* player = nullptr;
  Transform* head = nullptr;
  PlayerStatus* status = nullptr;

  explicit KindsWorld(Vec3 playerAt = {0, 0, 0}) {
    engine::NavigationSystem::of(world);
    registerProceduralSounds(engine::AudioSystem::of(world).assets());
    GameObject& g = world.scene().createObject("GameData");
    g.setTag("GameData");
    logic = &g.addComponent<BaseGameLogic>();
    player = &world.scene().createObject("Player");
    player->setTag("Player");
    player->setLayer(kPlayerLayer);
    player->transform().setPosition(playerAt);
    auto& body = player->addComponent<Rigidbody>();
    body.setIsKinematic(true);
    auto& capsule = player->addComponent<engine::CapsuleCollider>();
    capsule.setCenter({0, 0.85f, 0});
    capsule.setHeight(1.5f);
    capsule.setRadius(0.25f);
    status = &player->addComponent<PlayerStatus>();
    // Counting exactly: no regeneration, no scene reload at 0.
    status->setEnabled(false);
    GameObject& h = world.scene().createObject("Head", &player->transform());
    h.setTag("MainCamera");
    h.setLayer(kPlayerLayer);
    h.transform().setLocalPosition({0, 1.7f, 0});
    h.addComponent<engine::SphereCollider>().setRadius(0.12f);
    head = &h.transform();
  }

  void movePlayer(const Vec3& p) { player->transform().setPosition(p); }

  GameObject& wall(const Vec3& at, const Vec3& size) {
    GameObject& w = world.scene().createObject("Wall");
    w.transform().setPosition(at);
    w.addComponent<engine::BoxCollider>().setSize(size);
    return w;
  }

  // A character of the template with a brain of type B on its main object.
  template <class B>
  B& spawnKind(float x, float z, bool fists = false) {
    GameObject* t = assets->templateObject("NPCCharacter");
    EXPECT_NE(t, nullptr);
    if (auto* c = t->getComponent<HumanoidCharacter>()) c->fists = fists;
    GameObject& c = engine::instantiate(*t, {x, 0.2f, z}, Quat::identity());
    if (auto* h = t->getComponent<HumanoidCharacter>()) h->fists = false;
    return c.addComponent<B>();
  }

  // A TestGun in the character's physical right hand, on a fixed joint to the hand bone.
  TestGun& arm(GameObject& character) {
    Transform* phys = character.transform().find("physical");
    Transform* hand = nullptr;
    std::vector<Rigidbody*> bones;
    phys->gameObject().getComponentsInChildren(bones, true);
    for (Rigidbody* b : bones)
      if (b->gameObject().name() == "RightHand") hand = &b->transform();
    EXPECT_NE(hand, nullptr);
    GameObject& g = world.scene().createObject("Gun");
    g.setLayer(kCharacterBodyLayer);
    g.transform().setPosition(hand->position() + hand->rotation() * Vec3{0, -0.05f, 0});
    g.transform().setRotation(hand->rotation());
    g.addComponent<Rigidbody>().setMass(0.9f);
    g.addComponent<engine::BoxCollider>().setSize({0.03f, 0.1f, 0.18f});
    GameObject& grip = world.scene().createObject("GripZone", &g.transform());
    grip.setActive(false);  // hidden while the character carries the gun
    auto& joint = g.addComponent<engine::FixedJoint>();
    joint.setConnectedBody(hand->gameObject().getComponent<Rigidbody>());
    TestGun& gun = g.addComponent<TestGun>();
    gun.colliders.emplace_back(&grip);
    return gun;
  }

  size_t living() const {
    size_t n = 0;
    for (const Team& t : logic->teams) n += t.npcs.size();
    return n;
  }
};

}  // namespace chartest
