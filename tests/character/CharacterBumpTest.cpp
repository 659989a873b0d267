// A walking character holds its upper body up whichever way it walks and shrugs off walking
// into the player's body, a wall or a box (no counted hit, no lost health, no fall), while the
// player's hand striking it and pushing on fells it.
#include "KindsWorld.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "npc/BaseGameLogic.h"
#include "npc/BaseNPCLogic.h"
#include "npc/NPCLogik.h"
#include "player/PlayerLayers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include "core/PositionTracker.h"

namespace {

using namespace chartest;

// Walks after its agent towards `target` (never "in sight", so it walks on into whatever stands
// in the way) and faces where the agent leads, as the patrol brain does.
class BumpWalker final : public BaseNPCLogic {
  ZOV_COMPONENT(BumpWalker)
 public:
  Vec3 target;
  float speed = 6;  // the kinds' and the patrol's walking factor
  void onFirstUpdate() override { InitBaseLogic(); }
  void onUpdate() override {
    UpdateNPC();
    if (!status.alive) return;
    MoveTowardsTarget(target, speed, false);
    if (engine::NavMeshAgent* a = agent.get()) TurnTowards(a->transform().position());
  }
};

struct BumpWorld : CharacterWorld {
  BumpWorld() {
    engine::NavigationSystem::of(world);
    GameObject& g = world.scene().createObject("GameData");
    g.setTag("GameData");
    g.addComponent<BaseGameLogic>();
  }
};

// Obstacles placed once the navigation mesh is baked, so the agent walks straight through them
// and the body walks into them. `at` is the obstacle's centre on the floor.
GameObject& playerBody(engine::Scene& s, Vec3 at) {
  GameObject& p = s.createObject("PlayerBody");
  p.setLayer(kPlayerBodyLayer);
  p.transform().setPosition(at);
  p.addComponent<Rigidbody>().setIsKinematic(true);
  auto& capsule = p.addComponent<engine::CapsuleCollider>();
  capsule.setCenter({0, 0.85f, 0});
  capsule.setHeight(1.5f);
  capsule.setRadius(0.25f);
  return p;
}
GameObject& wall(engine::Scene& s, Vec3 at) {
  GameObject& g = s.createObject("Wall");
  g.transform().setPosition(at + Vec3{0, 1, 0});
  g.addComponent<engine::BoxCollider>().setSize({4, 2, 0.3f});
  return g;
}
GameObject& box(engine::Scene& s, Vec3 at) {
  GameObject& g = s.createObject("Box");
  g.transform().setPosition(at + Vec3{0, 0.3f, 0});
  g.addComponent<Rigidbody>().setMass(20);
  g.addComponent<engine::BoxCollider>().setSize({0.6f, 0.6f, 0.6f});
  return g;
}

TEST(CharacterBump, WalkingIntoThePlayerAWallOrABoxCostsNothingAndTheBodyStaysUp) {
  struct Case {
    const char* name;
    Vec3 to;  // m, the walk's target from the start at the origin
    std::function<void(engine::Scene&, Vec3)> place;  // the obstacle, 2.5 m along the way
  };
  const Case cases[] = {
      {"open floor, ahead", {0, 0, 8}, nullptr},
      // Placed facing +z: walking the other way turns the skeleton about the upright while the
      // main body keeps its heading.
      {"open floor, behind", {0, 0, -8}, nullptr},
      {"open floor, to the side", {8, 0, 0}, nullptr},
      {"into the player's body", {0, 0, 8}, playerBody},
      {"into the player's body, behind", {0, 0, -8}, playerBody},
      {"into a wall", {0, 0, 8}, wall},
      {"into a box", {0, 0, 8}, box},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BumpWorld w;
    GameObject* c = w.spawnCharacter(0, 0);
    ASSERT_NE(c, nullptr);
    BumpWalker& b = c->addComponent<BumpWalker>();
    b.target = k.to;
    w.run(0.3);
    if (k.place) k.place(w.world.scene(), k.to.normalized() * 2.5f);
    int hits = 0;
    c->getComponent<CommonNPCTriggers>()->OnNPCHit.add([&hits] { ++hits; });
    Transform* head = c->transform().find("physical/Hips/Spine/Chest/UpperChest/Neck/Head");
    ASSERT_NE(head, nullptr);
    float maxTilt = 0, lowestHead = 1e9f, travelled = 0;
    for (int i = 0; i < 90 * 5; ++i) {
      w.step();
      maxTilt = std::max(maxTilt, BaseNPCLogic::tiltOf(c->transform().localRotation()));
      lowestHead = std::min(lowestHead, head->position().y);
      travelled = std::max(travelled, engine::dot(c->transform().position(), k.to.normalized()));
    }
    EXPECT_TRUE(b.status.alive);
    EXPECT_EQ(hits, 0) << "a bump is no blow";
    EXPECT_FLOAT_EQ(b.status.health, 100);
    EXPECT_FLOAT_EQ(b.strength, 1);
    EXPECT_LT(maxTilt, 15.0f);
    EXPECT_GT(lowestHead, 1.4f) << "the upper body is held up, not folded over";
    EXPECT_GT(travelled, 1.5f) << "it walked";
  }
}

}  // namespace

namespace {

// A stand-in for the player's physical hand: a 1 kg box with the fingers' sphere in front, on
// the hand layer, that a tracker with the rig's hand gains pulls onto a target the test moves
// as a controller moves the real one.
struct Fist {
  GameObject* body = nullptr;
  Transform* target = nullptr;
  Fist(engine::Scene& s, Vec3 at) {
    GameObject& t = s.createObject("FistTarget");
    t.transform().setPosition(at);
    target = &t.transform();
    body = &s.createObject("Fist");
    body->setLayer(kPlayerHandLayer);
    body->transform().setPosition(at);
    auto& rb = body->addComponent<Rigidbody>();
    rb.setMass(1);
    rb.setUseGravity(false);
    rb.setMaxAngularVelocity(30);
    rb.setCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousDynamic);
    body->addComponent<engine::BoxCollider>().setSize({0.09f, 0.04f, 0.11f});
    GameObject& fingers = s.createObject("Fingers", &body->transform());
    fingers.setLayer(kPlayerHandLayer);
    fingers.transform().setLocalPosition({0, 0, -0.085f});  // it strikes along -z
    fingers.addComponent<engine::SphereCollider>().setRadius(0.035f);
    auto& pt = body->addComponent<PositionTracker>();
    pt.TransTarget = target;
    pt.PositionProportional = 1800;
    pt.PositionDerivative = 40;
    pt.RotationProportional = 0.035f;
    pt.RotationDerivative = 0.001f;
  }
};

// The player's hand at a standing character's chest. A strike is a blow: it cuts the strength,
// and a push held on while the character is weak fells it; a push alone, or a strike alone,
// leaves it standing.
TEST(CharacterBump, AStrikeThenAFirmPushFellsAStandingCharacter) {
  struct Case {
    const char* name;
    float strikeTime;  // s the hand's target takes from its start to the chest
    float holdTime;    // s the target then stays 0.45 m inside the chest before it withdraws
    bool hit, falls;
  };
  const Case cases[] = {
      {"a punch, then the push held", 0.1f, 1.0f, true, true},
      {"a slow push", 1.0f, 1.0f, false, false},
      {"a punch pulled back", 0.1f, 0.0f, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BumpWorld w;
    GameObject* c = w.spawnCharacter(0, 0);
    ASSERT_NE(c, nullptr);
    BumpWalker& b = c->addComponent<BumpWalker>();
    b.target = c->transform().position();  // it stands where it is (it faces +z)
    w.run(1.0);
    const Vec3 at = c->transform().position();
    const Vec3 start = at + Vec3{0, 1.15f, 1.0f}, deep = at + Vec3{0, 1.15f, -0.35f};
    Fist fist(w.world.scene(), start);
    w.run(0.3);
    int hits = 0;
    c->getComponent<CommonNPCTriggers>()->OnNPCHit.add([&hits] { ++hits; });
    const int strike = static_cast<int>(k.strikeTime / kStep), hold = static_cast<int>(k.holdTime / kStep);
    float maxTilt = 0;
    for (int i = 1; i <= 90 * 3; ++i) {
      const float f = std::min(1.0f, static_cast<float>(i) / strike);
      fist.target->setPosition(i <= strike + hold ? start + (deep - start) * f : start);
      w.step();
      maxTilt = std::max(maxTilt, BaseNPCLogic::tiltOf(c->transform().localRotation()));
    }
    EXPECT_EQ(hits > 0, k.hit);
    EXPECT_EQ(!b.status.alive, k.falls) << "peak tilt " << maxTilt;
  }
}

}  // namespace

namespace {

// The brawler walks up to the player and boxes: pressing into the player's body with its fists
// up costs it nothing and it stays on its feet.
TEST(CharacterBump, ABrawlerBoxingAtThePlayerStaysUpUnhurt) {
  KindsWorld w({0, 0, -2.6f});  // behind it: it turns round to walk there
  NPCLogik& b = w.spawnKind<NPCLogik>(0, 0, true);
  b.behaviour.targetPlayer = true;
  b.behaviour.attack = true;
  b.behaviour.minDistance = 0.6f;
  b.behaviour.attackRadius = 1.4f;
  Transform* head = b.transform().find("physical/Hips/Spine/Chest/UpperChest/Neck/Head");
  ASSERT_NE(head, nullptr);
  float maxTilt = 0, lowestHead = 1e9f, nearest = 1e9f;
  for (int i = 0; i < 90 * 8; ++i) {
    w.step();
    maxTilt = std::max(maxTilt, BaseNPCLogic::tiltOf(b.transform().localRotation()));
    lowestHead = std::min(lowestHead, head->position().y);
    nearest = std::min(nearest, std::hypot(b.transform().position().x, b.transform().position().z + 2.6f));
  }
  EXPECT_LT(nearest, 1.0f) << "it walked up to the player";
  EXPECT_TRUE(b.status.alive);
  EXPECT_FLOAT_EQ(b.status.health, 100);
  EXPECT_LT(maxTilt, 20.0f);
  EXPECT_GT(lowestHead, 1.3f);
}

}  // namespace
