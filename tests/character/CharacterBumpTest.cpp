// A walking character holds its upper body up whichever way it walks, and shrugs off walking
// into the player's body, a wall or a box: no counted hit, no lost health, no fall.
#include "CharacterWorld.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "npc/BaseGameLogic.h"
#include "npc/BaseNPCLogic.h"
#include "player/PlayerLayers.h"

#include <functional>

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
