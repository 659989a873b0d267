// Damage entry points: blunt hits filtered by impulse and layer with their sound, the
// component nested characters report to, handler order, and the wiring through a real
// collision on the character template.
#include "CharacterWorld.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Contact.h"
#include "npc/NPCHitTarget.h"
#include "player/PlayerLayers.h"

#include <string>
#include <vector>

using namespace chartest;

namespace {

struct HitRig {
  CharacterWorld w;
  GameObject* npc = nullptr;
  GameObject* arm = nullptr;
  GameObject* rock = nullptr;
  Rigidbody* rockBody = nullptr;  // the rock is thrown: a body, unless a case makes it static
  GameObject* sound = nullptr;  // the hit-sound template (kept inactive)
  CommonNPCTriggers* triggers = nullptr;
  NPCHitTarget* target = nullptr;
  int hits = 0;
  std::vector<engine::ContactPoint> points;

  HitRig() {
    engine::Scene& s = w.world.scene();
    // Kept the way templates are: an active root under an inactive holder.
    GameObject& holder = s.createObject("Templates");
    holder.setActive(false);
    sound = &s.createObject("HitSound", &holder.transform());
    sound->addComponent<engine::AudioSource>();
    npc = &s.createObject("NPC");
    triggers = &npc->addComponent<CommonNPCTriggers>();
    triggers->minImpulseOnCollision = 5;
    triggers->hitSoundEffect = sound;
    triggers->OnNPCHit.add([this] { ++hits; });
    arm = &s.createObject("Arm", &s.createObject("Body", &npc->transform()).transform());
    arm->transform().setPosition({0, 1, 0});
    target = &arm->addComponent<NPCHitTarget>();
    rock = &s.createObject("Rock");
    rockBody = &rock->addComponent<Rigidbody>();
    w.step();  // first updates
  }

  // A contact report as the physics layer delivers it to the arm.
  void hit(const Vec3& impulse, int otherLayer = 0, bool fromStatic = false) {
    rock->setLayer(otherLayer);
    points = {engine::ContactPoint{{0.1f, 1.2f, 0}, {0, 1, 0}, 0, nullptr, nullptr}};
    engine::Contact c;
    c.gameObject = rock;
    c.rigidbody = fromStatic ? nullptr : rockBody;
    c.impulse = impulse;
    c.points = points;
    target->onContactBegin(c);
  }

  std::vector<GameObject*> sounds() const {
    std::vector<GameObject*> out;
    for (Transform* t : arm->transform().children())
      if (t->gameObject().name() == "HitSound") out.push_back(&t->gameObject());
    return out;
  }
};

}  // namespace

TEST(DamageEntry, HitsCountStrictlyAboveTheMinimumAndStrongOnesSound) {
  struct Case {
    float impulse;  // N s, straight down onto the arm
    int layer;
    bool counts;
    bool sounds;
    bool fromStatic = false;  // the other collider has no rigid body
  };
  const Case cases[] = {
      {4.99f, 0, false, false}, {5.0f, 0, false, false}, {5.01f, 0, true, false},
      {10.0f, 0, true, false},  // exactly 10 plays nothing
      {10.5f, 0, true, true},   {40.0f, 0, true, true},
      {40.0f, 10, false, false},        // character bodies never damage
      {40.0f, kPlayerBodyLayer, false, false},  // nor does the player's own body: it bumps, hands strike
      {40.0f, kPlayerHandLayer, true, true},    // the player's hand
      {40.0f, 0, false, false, true},           // a wall or floor: walked or leant into, never a blow
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.impulse << " N s from layer " << k.layer << (k.fromStatic ? ", static" : ""));
    HitRig r;
    r.hit({0, -k.impulse, 0}, k.layer, k.fromStatic);
    EXPECT_EQ(r.hits, k.counts ? 1 : 0);
    const auto sounds = r.sounds();
    ASSERT_EQ(sounds.size(), k.sounds ? 1u : 0u);
    if (!k.sounds) continue;
    GameObject& s = *sounds[0];
    EXPECT_TRUE(s.activeInHierarchy());
    EXPECT_NEAR(s.getComponent<engine::AudioSource>()->volume(), k.impulse * 0.01f, 1e-5f);
    EXPECT_LT((s.transform().position() - Vec3{0.1f, 1.2f, 0}).magnitude(), 1e-5f) << "at the first contact point";
    EXPECT_GT(engine::dot(s.transform().forward(), Vec3::up()), 0.999f) << "facing against the impulse";
    r.w.run(1.9);
    EXPECT_EQ(r.sounds().size(), 1u);
    r.w.run(0.2);
    EXPECT_TRUE(r.sounds().empty()) << "gone 2 s later";
  }
}

TEST(DamageEntry, WithoutASoundOrAReceiverHitsAreSafe) {
  HitRig r;
  r.triggers->hitSoundEffect = nullptr;
  r.hit({0, -40, 0});
  EXPECT_EQ(r.hits, 1) << "no sound, the hit still counts";
  EXPECT_TRUE(r.sounds().empty());

  GameObject& loose = r.w.world.scene().createObject("LooseLimb");
  NPCHitTarget& t = loose.addComponent<NPCHitTarget>();
  r.w.step();
  EXPECT_EQ(t.commonNPCTriggers.get(), nullptr);
  engine::Contact c;
  c.gameObject = r.rock;
  c.impulse = {0, 100, 0};
  t.onContactBegin(c);  // ignored
  EXPECT_EQ(r.hits, 1);
}

TEST(DamageEntry, NestedCharactersShotsGoInnermostHitsOutermost) {
  CharacterWorld w;
  engine::Scene& s = w.world.scene();
  GameObject& outer = s.createObject("Vehicle");
  auto& outerTriggers = outer.addComponent<CommonNPCTriggers>();
  GameObject& inner = s.createObject("Rider", &outer.transform());
  auto& innerTriggers = inner.addComponent<CommonNPCTriggers>();
  GameObject& part = s.createObject("Head", &s.createObject("Neck", &inner.transform()).transform());
  auto& target = part.addComponent<NPCHitTarget>();
  w.step();
  EXPECT_EQ(target.commonNPCTriggers.get(), &outerTriggers);
  EXPECT_EQ(CommonNPCTriggers::ShotReceiverOf(part.transform()), &innerTriggers);
  EXPECT_EQ(CommonNPCTriggers::ShotReceiverOf(s.createObject("Wall").transform()), nullptr);
}

TEST(DamageEntry, EachReportRunsItsHandlersInSubscriptionOrder) {
  CharacterWorld w;
  GameObject& npc = w.world.scene().createObject("NPC");
  auto& t = npc.addComponent<CommonNPCTriggers>();
  std::string log;
  for (char c : std::string("abc")) {
    t.OnNPCShot.add([&log, c] { log += std::string("shot:") + c + " "; });
    t.OnNPCKnife.add([&log, c] { log += std::string("knife:") + c + " "; });
    t.OnNPCHit.add([&log, c] { log += std::string("hit:") + c + " "; });
  }
  t.alive = false;  // reports after death are forwarded like any other
  t.OnNPCGotShot();
  t.OnNPCGotKnife();
  engine::Contact c;
  c.impulse = {1, 0, 0};
  t.OnNPCGotHit(c, npc.transform());
  EXPECT_EQ(log, "shot:a shot:b shot:c knife:a knife:b knife:c hit:a hit:b hit:c ");
}

TEST(DamageEntry, ABoxDroppedOnACharacterHitsItAndACharacterBodyDoesNot) {
  struct Case {
    int layer;
    bool hits;
  };
  for (const Case k : {Case{0, true}, Case{10, false}}) {
    SCOPED_TRACE(k.layer);
    CharacterWorld w;
    GameObject* c = w.spawnCharacter();
    ASSERT_NE(c, nullptr);
    w.run(1.0);
    CommonNPCTriggers& triggers = *c->getComponent<CommonNPCTriggers>();
    triggers.minImpulseOnCollision = 2;
    int hits = 0;
    triggers.OnNPCHit.add([&hits] { ++hits; });
    ASSERT_GT(bodyOf(*c).hitTargets.size(), 10u) << "every body bone reports";
    w.step(10);
    EXPECT_EQ(hits, 0) << "standing still hits nothing";

    GameObject& box = w.world.scene().createObject("Box");
    box.setLayer(k.layer);
    box.transform().setPosition(c->transform().find("physical")->position() + Vec3{0, 2.8f, 0});
    box.addComponent<engine::BoxCollider>().setSize({0.3f, 0.3f, 0.3f});
    box.addComponent<Rigidbody>().setMass(4);
    w.run(1.0);
    EXPECT_EQ(hits > 0, k.hits);
  }
}
