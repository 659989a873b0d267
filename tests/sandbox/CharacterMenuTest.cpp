// The character menu with scripted hand poses: the preview follows the right controller's ray
// onto the floor, goes when the ray finds nothing and comes back on the next hit; a trigger
// leaves one live character and the menu idle; A (alone or with a trigger in the same step)
// leaves nothing.
#include "SpawnWorld.h"

#include "engine/physics/Rigidbody.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioSource.h"
#include "npc/AlienNPCLogik.h"
#include "npc/EnemyNPCLogic.h"
#include "npc/NPCLogik.h"
#include "npc/ZombieNPCLogik.h"

#include <cmath>
#include <functional>

namespace {

using namespace spawntest;

const Vec3 kHand{0.2f, 1.2f, 0.3f};
const Vec3 kFloorSpot{0.5f, 0.0f, 2.2f};
constexpr float kSettle = 0.02f;  // m

// Where the right controller's ray meets the floor's top (y = 0), from its actual pose.
Vec3 floorHit(SpawnWorld& s) {
  const Transform& hand = *s.npc->rightHand;
  const Vec3 o = hand.position(), d = hand.forward();
  return o + d * (-o.y / d.y);
}

TEST(CharacterMenu, PreviewSitsAtTheRayHitLiftedAndComesBackAfterTheSky) {
  SpawnWorld s;
  ASSERT_NE(s.npc, nullptr);
  s.aimRight(kHand, kFloorSpot);
  s.frames(2);
  s.npc->next();
  ASSERT_TRUE(s.npc->selected);
  EXPECT_EQ(s.npc->selectedID, 0);
  ASSERT_NE(s.npc->utilityName.get(), nullptr);
  EXPECT_EQ(s.npc->utilityName->getText(), "Brawler");
  s.frames(3);
  Transform* preview = s.npc->spawnedObject.get();
  ASSERT_NE(preview, nullptr);
  // Read after the frame: the step's solver has settled the body on its sphere since the move
  // (about a centimetre).
  const Vec3 want = floorHit(s) + Vec3{0, SpawnSystemNPC::kLift, 0};
  EXPECT_LT(distance(preview->position(), want), kSettle);
  auto* body = preview->gameObject().getComponent<ZovActiveRagdollPhysics>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->enabled()) << "a preview is inert";
  EXPECT_FALSE(body->isSetUp());

  // Held for a second: its bodies stay at rest, so a release does not throw it at the floor.
  s.frames(90);
  std::vector<engine::Rigidbody*> bodies;
  preview->gameObject().getComponentsInChildren(bodies, true);
  ASSERT_FALSE(bodies.empty());
  float fastest = 0;
  for (auto* b : bodies) fastest = std::max(fastest, b->velocity().magnitude());
  EXPECT_LT(fastest, 0.3f) << "m/s: at most one step of fall (0.11 m/s), not the limbs swinging (0.57 m/s unheld)";
  EXPECT_EQ(s.allCharacters(), 1);

  // The sky: the preview goes at once, the menu keeps placing.
  engine::Ref<Transform> old = preview;
  s.aimRight(kHand, kHand + Vec3{0, 1, 1});
  s.frames(2);
  EXPECT_TRUE(s.npc->selected);
  EXPECT_EQ(s.npc->spawnedObject.get(), nullptr);
  EXPECT_FALSE(old) << "destroyed, not left floating";
  EXPECT_EQ(s.allCharacters(), 0);

  // Back on the floor: a new preview at the new hit.
  s.aimRight(kHand, kFloorSpot + Vec3{-0.6f, 0, 0.4f});
  s.frames(2);
  preview = s.npc->spawnedObject.get();
  ASSERT_NE(preview, nullptr);
  EXPECT_LT(distance(preview->position(), floorHit(s) + Vec3{0, SpawnSystemNPC::kLift, 0}), kSettle);
  EXPECT_EQ(s.allCharacters(), 1);

  // Choosing another character replaces the preview.
  engine::Ref<Transform> first = preview;
  s.npc->next();
  s.frames(2);
  EXPECT_FALSE(first);
  EXPECT_EQ(s.npc->utilityName->getText(), "Zombie");
  EXPECT_EQ(s.allCharacters(), 1);
  EXPECT_EQ(s.errors(), 0);
}

TEST(CharacterMenu, TriggerLeavesOneLiveCharacterAndTheMenuIdle) {
  SpawnWorld s;
  s.aimRight(kHand, kFloorSpot);
  s.frames(2);
  s.npc->next();
  s.frames(5);
  ASSERT_NE(s.npc->spawnedObject.get(), nullptr);
  GameObject& character = s.npc->spawnedObject->gameObject();
  const Vec3 placed = character.transform().position();
  auto* brain = character.getComponent<NPCLogik>();
  ASSERT_NE(brain, nullptr) << "the menu's first entry is the brawler";
  EXPECT_EQ(brain->waitTilStartCounter, 0.0f) << "a preview's brain does not act";
  s.set([](engine::XRState& x) { x.hands[kRight].trigger = 1; });
  s.frames(1);
  EXPECT_FALSE(s.npc->selected);
  EXPECT_EQ(s.npc->spawnedObject.get(), nullptr);
  EXPECT_EQ(s.liveCharacters(), 1);
  s.set([](engine::XRState& x) { x.hands[kRight].trigger = 0; });
  s.frames(80);
  auto* body = character.getComponent<ZovActiveRagdollPhysics>();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isSetUp()) << "set up on its first update after the release";
  EXPECT_LT(distance(character.transform().position(), placed), 0.1f) << "waits its first second where it was placed";
  // Then it does what a brawler does: it comes for the player, upright.
  const Vec3 player = s.w.scene().findWithTag("Player")->transform().position();
  const auto flat = [](Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
  s.frames(180);
  EXPECT_TRUE(brain->status.alive);
  EXPECT_LT(flat(character.transform().position(), player), flat(placed, player) - 0.5f) << "walked towards the player";
  EXPECT_GT(character.transform().up().y, 0.98f) << "upright";
  // The ray keeps pointing at the floor, but an idle menu places nothing more.
  EXPECT_EQ(s.allCharacters(), 1);
  EXPECT_EQ(s.errors(), 0);
}

TEST(CharacterMenu, ATheCancelLeavesNothingEvenWithATriggerInTheSameStep) {
  struct Case {
    const char* name;
    bool trigger;
  };
  for (const Case& c : {Case{"A", false}, Case{"A and trigger", true}}) {
    SCOPED_TRACE(c.name);
    SpawnWorld s;
    s.aimRight(kHand, kFloorSpot);
    s.frames(2);
    s.npc->next();
    s.frames(3);
    ASSERT_NE(s.npc->spawnedObject.get(), nullptr);
    s.set([&](engine::XRState& x) {
      x.hands[kRight].primaryButton = true;
      x.hands[kRight].trigger = c.trigger ? 1.0f : 0.0f;
    });
    s.frames(2);
    EXPECT_FALSE(s.npc->selected);
    EXPECT_EQ(s.npc->spawnedObject.get(), nullptr);
    EXPECT_EQ(s.allCharacters(), 0);
  }
}

TEST(CharacterMenu, TheTriggerThatClickedTheMenuMustBeLetGoBeforeItReleases) {
  SpawnWorld s;
  s.aimRight(kHand, kFloorSpot);
  s.set([](engine::XRState& x) { x.hands[kRight].trigger = 1; });  // a ray press on the button
  s.frames(2);
  s.npc->next();
  s.frames(10);
  EXPECT_TRUE(s.npc->selected) << "still placing while the clicking trigger is held";
  EXPECT_EQ(s.liveCharacters(), 0);
  s.set([](engine::XRState& x) { x.hands[kRight].trigger = 0; });
  s.frames(2);
  // The left trigger works as well as the right.
  s.set([](engine::XRState& x) { x.hands[kLeft].trigger = 1; });
  s.frames(1);
  EXPECT_FALSE(s.npc->selected);
  EXPECT_EQ(s.liveCharacters(), 1);
}

TEST(CharacterMenu, SpawnAgainWithoutAChoiceOrOutsideTheListDoesNothing) {
  SpawnWorld s;
  s.npc->StartSpawnObjectByID(-1);  // nothing chosen yet
  s.npc->StartSpawnObjectByID(3);   // past the end
  s.frames(2);
  EXPECT_FALSE(s.npc->selected);
  EXPECT_EQ(s.npc->selectedID, -1);
  EXPECT_EQ(s.allCharacters(), 0);
  s.npc->ResetSelection();  // does nothing, also while idle
  s.npc->StartSpawnObjectByID(2);
  s.npc->StartSpawnObjectByID(-1);  // the same choice again: still one preview
  s.aimRight(kHand, kFloorSpot);
  s.frames(2);
  EXPECT_EQ(s.npc->selectedID, 2);
  EXPECT_EQ(s.allCharacters(), 1);
}

}  // namespace

namespace {

// Every kind from the character menu, placed 2.4 m before the player and released: alive, and
// after 5.2 s doing what its kind does. The zombie was placed facing away from the player, so
// it has not noticed them and moans idly.
TEST(CharacterMenu, EveryKindSpawnsAliveAndActsLikeItsKind) {
  struct Case {
    const char* spawn;  // the menu's template
    std::function<void(SpawnWorld&, GameObject&, const Vec3& placed)> check;
  };
  const auto flat = [](Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
  const Case cases[] = {
      {"SpawnBrawler",
       [&](SpawnWorld& s, GameObject& c, const Vec3& placed) {
         auto* brain = c.getComponent<NPCLogik>();
         ASSERT_NE(brain, nullptr);
         EXPECT_TRUE(brain->status.alive);
         const Vec3 player = s.w.scene().findWithTag("Player")->transform().position();
         EXPECT_LT(flat(c.transform().position(), player), flat(placed, player) - 0.5f) << "comes for the player";
       }},
      {"SpawnGunman",
       [&](SpawnWorld&, GameObject& c, const Vec3&) {
         auto* brain = c.getComponent<EnemyNPCLogic>();
         ASSERT_NE(brain, nullptr);
         EXPECT_TRUE(brain->status.alive);
         ASSERT_NE(brain->gun.get(), nullptr) << "its pistol in the hand";
         EXPECT_TRUE(brain->gun->HeldByJoint());
         EXPECT_TRUE(brain->combatAnimator && brain->combatAnimator->isShooting) << "aims at the player";
         EXPECT_LT(brain->shootingCounter, 1.5f) << "has fired (the first pause is 2 s)";
       }},
      {"SpawnZombie",
       [&](SpawnWorld&, GameObject& c, const Vec3&) {
         auto* brain = c.getComponent<ZombieNPCLogik>();
         ASSERT_NE(brain, nullptr);
         EXPECT_TRUE(brain->status.alive);
         EXPECT_FALSE(brain->behaviour.targetPlayer) << "facing away it has not seen the player";
         ASSERT_NE(brain->source.get(), nullptr);
         EXPECT_TRUE(brain->source->isPlaying()) << "moans";
       }},
      {"SpawnAlien",
       [&](SpawnWorld& s, GameObject& c, const Vec3&) {
         auto* brain = c.getComponent<AlienNPCLogik>();
         ASSERT_NE(brain, nullptr);
         EXPECT_TRUE(brain->alive);
         int balls = 0;
         for (GameObject* r : s.w.scene().roots()) balls += r->name() == "PlasmaBall";
         // Released in range, its clock starts from 0: the first ball flies at 5 s.
         EXPECT_EQ(balls, 1);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.spawn);
    SpawnWorld s;
    // The test room's menu lists three kinds; the gunman joins for this test.
    s.npc->npcs.emplace_back(engine::Assets::get(s.w)->templateObject("SpawnGunman"));
    int id = -1;
    for (size_t i = 0; i < s.npc->npcs.size(); ++i)
      if (GameObject* t = s.npc->npcs[i].get(); t && t == engine::Assets::get(s.w)->templateObject(k.spawn)) id = static_cast<int>(i);
    ASSERT_GE(id, 0);
    s.aimRight(kHand, kFloorSpot);
    s.frames(2);
    s.npc->StartSpawnObjectByID(id);
    s.frames(5);
    ASSERT_NE(s.npc->spawnedObject.get(), nullptr);
    GameObject& character = s.npc->spawnedObject->gameObject();
    const Vec3 placed = character.transform().position();
    s.set([](engine::XRState& x) { x.hands[kRight].trigger = 1; });
    s.frames(1);
    s.set([](engine::XRState& x) { x.hands[kRight].trigger = 0; });
    s.frames(468);
    EXPECT_EQ(s.liveCharacters(), 1);
    EXPECT_GT(character.transform().up().y, 0.95f) << "upright";
    k.check(s, character, placed);
    EXPECT_EQ(s.errors(), 0);
  }
}

}  // namespace
