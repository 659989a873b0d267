// Character core: damage through the entry points up to and past death, death by tilt, the
// team registry on the "GameData" object, and a hit weakening the upright hold for about a
// second.
#include "CharacterWorld.h"

#include "core/PositionTracker.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Contact.h"
#include "npc/BaseGameLogic.h"
#include "npc/BaseNPCLogic.h"
#include "npc/NPCController.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"
#include "ragdoll/LocoMotionSphereAnimator.h"

#include <vector>

namespace {

using namespace chartest;

// The smallest brain: the base logic and nothing else.
class TestBrain final : public BaseNPCLogic {
  ZOV_COMPONENT(TestBrain)
 public:
  void onFirstUpdate() override { InitBaseLogic(); }
  void onUpdate() override { UpdateNPC(); }
};

struct CoreWorld : CharacterWorld {
  BaseGameLogic* logic = nullptr;
  CoreWorld() {
    engine::NavigationSystem::of(world);
    GameObject& g = world.scene().createObject("GameData");
    g.setTag("GameData");
    logic = &g.addComponent<BaseGameLogic>();
  }
  // A character with a brain, settled for a moment so its rig is set up.
  TestBrain& spawnBrain(float x = 0, float z = 0) {
    GameObject* c = spawnCharacter(x, z);
    EXPECT_NE(c, nullptr);
    TestBrain& b = c->addComponent<TestBrain>();
    run(0.2);
    return b;
  }
  size_t living(int team) const {
    return static_cast<size_t>(team) < logic->teams.size() ? logic->teams[static_cast<size_t>(team)].npcs.size() : 0;
  }
};

void countedHit(CommonNPCTriggers& t) {
  engine::Contact c;
  c.impulse = {0, -100, 0};  // far above the 10 N s the brain sets as the minimum
  t.OnNPCGotHit(c, t.transform());
}

void expectLimp(TestBrain& b) {
  EXPECT_FALSE(b.status.alive);
  EXPECT_EQ(b.locoMotionSphere.get(), nullptr);
  EXPECT_EQ(b.transform().find("LocoMotionSphere"), nullptr) << "sphere object destroyed";
  auto* animator = b.gameObject().getComponent<LocoMotionSphereAnimator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_FALSE(animator->enabled());
  for (auto& t : b.ragdoll->positionTrackers) {
    if (t) {
      EXPECT_FALSE(t->enabled()) << "bone trackers off";
    }
  }
  EXPECT_FALSE(b.gameObject().getComponent<CommonNPCTriggers>()->alive);
}

TEST(CharacterCore, DamageThroughTheEntryPointsUpToAndPastDeath) {
  struct Case {
    int shots, knives, hits;
    bool dies;
    float health;
  };
  const Case cases[] = {
      {4, 0, 0, false, 20}, {5, 0, 0, true, 0},   {1, 0, 0, false, 80}, {0, 1, 0, false, 50},
      {0, 2, 0, true, 0},   {0, 0, 9, false, 10}, {0, 0, 10, true, 0},  {2, 1, 0, false, 10},
      {3, 1, 0, true, -10}, {1, 1, 3, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.shots << " shots, " << k.knives << " knives, " << k.hits << " hits");
    CoreWorld w;
    TestBrain& b = w.spawnBrain();
    TestBrain& other = w.spawnBrain(3, 0);
    ASSERT_NE(b.ragdoll.get(), nullptr);
    ASSERT_NE(b.locoMotionSphere.get(), nullptr);
    w.step();
    EXPECT_EQ(w.living(0), 2u);
    auto& t = *b.gameObject().getComponent<CommonNPCTriggers>();
    for (int i = 0; i < k.shots; ++i) t.OnNPCGotShot();
    for (int i = 0; i < k.knives; ++i) t.OnNPCGotKnife();
    for (int i = 0; i < k.hits; ++i) countedHit(t);
    EXPECT_FLOAT_EQ(b.status.health, k.health);
    EXPECT_TRUE(b.status.alive) << "health is tested in the frame, not in the handlers";
    w.step();
    EXPECT_EQ(b.status.alive, !k.dies);
    EXPECT_EQ(w.living(0), k.dies ? 1u : 2u) << "the registry of the frame of death lacks the dead one";
    EXPECT_TRUE(other.status.alive);
    if (!k.dies) {
      EXPECT_NE(b.locoMotionSphere.get(), nullptr);
      continue;
    }
    expectLimp(b);
    // More damage after death is subtracted and changes nothing else.
    t.OnNPCGotShot();
    t.OnNPCGotKnife();
    w.step(2);
    EXPECT_FLOAT_EQ(b.status.health, k.health - 70);
    EXPECT_FALSE(b.status.alive);
    EXPECT_EQ(w.living(0), 1u);
    ASSERT_EQ(w.logic->teams[0].npcs.size(), 1u);
    EXPECT_EQ(w.logic->teams[0].npcs[0].get(), other.gameObject().getComponent<CommonNPCTriggers>());
  }
}

TEST(CharacterCore, TiltBeyondMaxAngleKills) {
  struct Case {
    Vec3 euler;  // degrees, local
    bool dies;
  };
  const Case cases[] = {
      {{30, 0, 20}, true},    // 36.1 degrees combined
      {{20, 0, 20}, false},   // 28.3
      {{0, 170, 0}, false},   // yaw is no tilt
      {{-34, 90, 0}, false},  // wrapped below zero
      {{0, 0, -36}, true},
      {{0, 0, 180}, true},    // upside down
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << k.euler.x << " " << k.euler.y << " " << k.euler.z);
    CoreWorld w;
    TestBrain& b = w.spawnBrain();
    b.transform().setLocalRotation(Quat::euler(k.euler));
    b.UpdateNPC();
    EXPECT_EQ(b.status.alive, !k.dies);
    EXPECT_FLOAT_EQ(b.status.health, 100) << "a fall kills whatever the health";
    w.step();  // the sphere's object goes at the end of the frame
    if (k.dies) expectLimp(b);
  }
}

TEST(CharacterCore, TeamRegistryListsLivingCharactersBelowMaxTeams) {
  struct Member {
    int team;
    bool alive;
  };
  struct Case {
    std::vector<Member> members;
    std::vector<size_t> sizes;  // per team number
  };
  const std::vector<Case> cases = {
      {{{0, true}, {2, true}}, {1, 0, 1}},
      {{{0, true}, {0, true}, {2, true}, {2, false}}, {2, 0, 1}},
      {{{10, true}, {11, true}}, {}},
      {{{9, true}, {10, true}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {{{1, false}}, {}},
      {{}, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    engine::World world;
    GameObject& g = world.scene().createObject("GameData");
    g.setTag("GameData");
    auto& logic = g.addComponent<BaseGameLogic>();
    // A stale registry from an earlier frame is emptied.
    logic.teams.resize(4);
    for (const Member& m : cases[i].members) {
      auto& t = world.scene().createObject("Character").addComponent<CommonNPCTriggers>();
      t.teamID = m.team;
      t.alive = m.alive;
    }
    world.frame(1.0f / 90.0f);
    ASSERT_EQ(logic.teams.size(), cases[i].sizes.size());
    for (size_t n = 0; n < logic.teams.size(); ++n) {
      EXPECT_EQ(logic.teams[n].npcs.size(), cases[i].sizes[n]) << "team " << n;
      for (auto& c : logic.teams[n].npcs) {
        EXPECT_EQ(c->teamID, static_cast<int>(n));
        EXPECT_TRUE(c->alive);
      }
    }
  }
}

// Peak tilt (degrees) over 1.5 s after a sideways shove of the main body, with or without a
// counted hit just before it.
float peakTiltAfterShove(bool hitFirst, float* strengthAtShove, float* strengthAfter) {
  CoreWorld w;
  TestBrain& b = w.spawnBrain();
  w.run(0.8);
  if (hitFirst) countedHit(*b.gameObject().getComponent<CommonNPCTriggers>());
  w.step();
  *strengthAtShove = b.ragdoll->strength;
  const Vec3 before = b.rigid->angularVelocity();
  b.rigid->setAngularVelocity(before + Vec3{0, 0, 2.5f});  // rad/s about z: a sideways tip
  float peak = 0;
  for (int i = 0; i < 135; ++i) {
    w.step();
    peak = std::max(peak, tiltOf(b.transform()));
  }
  *strengthAfter = b.strength;
  return peak;
}

TEST(CharacterCore, AHitTipsTheCharacterMoreEasilyForAboutASecond) {
  float sHit = 0, sHitAfter = 0, sFresh = 0, sFreshAfter = 0;
  const float hit = peakTiltAfterShove(true, &sHit, &sHitAfter);
  const float fresh = peakTiltAfterShove(false, &sFresh, &sFreshAfter);
  EXPECT_NEAR(sHit, 0.5f, 0.02f) << "strength drops to strengthOnHit and reaches the rig";
  EXPECT_FLOAT_EQ(sFresh, 1.0f);
  EXPECT_FLOAT_EQ(sHitAfter, 1.0f) << "back to full strength within 1.5 s";
  EXPECT_GT(hit, fresh * 2) << "hit " << hit << " degrees, fresh " << fresh;

  // Recovery runs at hitRecoverySpeed: 0.5 to 1 in about a second.
  CoreWorld w;
  TestBrain& b = w.spawnBrain();
  countedHit(*b.gameObject().getComponent<CommonNPCTriggers>());
  EXPECT_FLOAT_EQ(b.strength, 0.5f);
  w.run(0.5);
  EXPECT_NEAR(b.strength, 0.75f, 0.02f);
  EXPECT_NEAR(b.ragdoll->strength, 0.75f, 0.02f);
  w.run(0.55);
  EXPECT_FLOAT_EQ(b.strength, 1.0f);
}

// The brain writes the rig's strength in its update and the rig sets the upright gains from it
// in its own: the gains of a frame follow the strength of that frame, whichever of the two
// components was created first (here the brain is added after the rig).
TEST(CharacterCore, TheUprightGainsFollowTheStrengthOfTheSameFrame) {
  CoreWorld w;
  TestBrain& b = w.spawnBrain();
  PositionTracker& up = *b.ragdoll->xzAnchor;
  countedHit(*b.gameObject().getComponent<CommonNPCTriggers>());
  for (int i = 0; i < 3; ++i) {
    w.step();
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(up.RotationProportional, ZovActiveRagdollPhysics::kUprightProportional * b.strength);
    EXPECT_FLOAT_EQ(up.RotationDerivative, ZovActiveRagdollPhysics::kUprightDerivative * b.strength);
  }
}

}  // namespace

namespace {

// A brain that walks to a fixed point, recording how far its agent got ahead after the leash.
class WalkerBrain final : public BaseNPCLogic {
  ZOV_COMPONENT(WalkerBrain)
 public:
  Vec3 target;
  float speed = 6;
  bool inSight = true;
  float maxLead = 0;  // m, largest agent distance after the leash
  void onFirstUpdate() override { InitBaseLogic(); }
  void onUpdate() override {
    UpdateNPC();
    if (engine::NavMeshAgent* a = agent.get())
      maxLead = std::max(maxLead, distance(a->transform().position(), transform().position()));
    if (status.alive) MoveTowardsTarget(target, speed, inSight);
  }
};

TEST(CharacterCore, WalksAfterItsAgentAroundAWallAndStops) {
  CoreWorld w;
  // A wall across the straight line from the start to the target.
  GameObject& wall = w.world.scene().createObject("Wall");
  wall.transform().setPosition({0, 1, 5});
  wall.addComponent<engine::BoxCollider>().setSize({4, 2, 0.5f});
  GameObject* c = w.spawnCharacter(0, 0);
  ASSERT_NE(c, nullptr);
  WalkerBrain& b = c->addComponent<WalkerBrain>();
  b.behaviour.minDistance = 1;
  b.target = {0, 0, 10};
  float nearest = 1e9f;
  bool hitWall = false;
  float maxTilt = 0;
  int moving = 0, leaning = 0;
  for (int i = 0; i < 90 * 30 && nearest > 1.6f; ++i) {
    w.step();
    const Vec3 p = c->transform().position();
    Vec3 flat = p - b.target;
    flat.y = 0;
    nearest = std::min(nearest, flat.magnitude());
    hitWall = hitWall || (std::fabs(p.x) < 2.1f && std::fabs(p.z - 5) < 0.35f);
    maxTilt = std::max(maxTilt, tiltOf(c->transform()));
    // Leaning into the motion: the body's up axis tips towards where it is going.
    Vec3 v = b.rigid->velocity();
    v.y = 0;
    if (v.magnitude() > 0.3f) {
      ++moving;
      Vec3 up = c->transform().up();
      up.y = 0;
      if (engine::dot(up, v) > 0) ++leaning;
    }
  }
  EXPECT_TRUE(b.status.alive);
  EXPECT_FALSE(hitWall);
  EXPECT_LT(maxTilt, 10.0f);
  EXPECT_GT(moving, 300) << "frames walking";
  EXPECT_GT(leaning, moving * 9 / 10) << "frames leaning into the motion";
  EXPECT_LT(nearest, 1.6f) << "reached the target";
  EXPECT_LE(b.maxLead, BaseNPCLogic::kLeashDistance + 1e-4f);
  ASSERT_NE(b.agent.get(), nullptr);
  EXPECT_EQ(b.agent->gameObject().name(), "NavMeshAgent");
  EXPECT_EQ(b.agent->transform().parent(), &c->transform());
  EXPECT_FLOAT_EQ(b.agent->radius, 0.25f);
  // Within minDistance of a visible target it stands: the agent is back on the body.
  w.run(3);
  Vec3 flat = c->transform().position() - b.target;
  flat.y = 0;
  EXPECT_LT(flat.magnitude(), 1.6f);
  EXPECT_LT(b.locoMotionSphere->angularVelocity().magnitude(), 0.5f);
}

}  // namespace

namespace {

TEST(CharacterCore, KeyboardDriverSpinsTheSphereBeyondItsDeadZone) {
  struct Case {
    float h, v;
    Vec3 spin;  // rad/s expected on the sphere
  };
  const Case cases[] = {
      {0, 0.05f, {0, 0, 0}},      // inside the dead zone
      {0.08f, 0.08f, {8, 0, -8}},  // 0.113 of input: beyond it
      {-0.5f, 0, {0, 0, 50}},      // left: a spin about +z rolls towards -x
      {0, 0.5f, {50, 0, 0}},       // forward: a spin about +x rolls towards +z
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "h " << k.h << " v " << k.v);
    CoreWorld w;
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    engine::ScriptedXRDevice& device = *dev;
    w.world.addSystem<engine::XRSystem>(w.world, std::move(dev));
    TestBrain& b = w.spawnBrain();
    b.gameObject().addComponent<NPCController>();
    device.timeline().addKey(0, [&](engine::TimelineFrame& f) {
      f.axes["Horizontal"] = k.h;
      f.axes["Vertical"] = k.v;
    });
    w.step(2);
    // The body clamps the spin to its own limit, keeping the direction.
    Vec3 want = k.spin;
    const float limit = b.locoMotionSphere->maxAngularVelocity();
    if (want.magnitude() > limit) want = want * (limit / want.magnitude());
    const Vec3 spin = b.locoMotionSphere->angularVelocity();
    EXPECT_NEAR(spin.x, want.x, 0.3f);
    EXPECT_NEAR(spin.z, want.z, 0.3f);
  }
}

}  // namespace

namespace {

TEST(CharacterCore, BeforeTheRigIsSetUpASpinLeansNothingThenTheAnchorIsFound) {
  CoreWorld w;
  GameObject* c = w.spawnCharacter();
  ASSERT_NE(c, nullptr);
  TestBrain& b = c->addComponent<TestBrain>();
  b.InitBaseLogic();  // before the rig's own first update
  ASSERT_NE(b.ragdoll.get(), nullptr);
  ASSERT_EQ(b.ragdoll->UprightAnchor(), nullptr);
  b.SetTragetAngularVelocity({2, 0, 0});
  EXPECT_EQ(b.mainAnchor.get(), nullptr);
  w.step();
  ASSERT_NE(b.ragdoll->UprightAnchor(), nullptr);
  b.SetTragetAngularVelocity({2, 0, 0});  // fetches the anchor
  b.SetTragetAngularVelocity({4, 0, -2});  // leans through it
  ASSERT_EQ(b.mainAnchor.get(), b.ragdoll->UprightAnchor());
  EXPECT_LT(Quat::angle(b.mainAnchor->localRotation(), Quat::euler(2, 0, -1)), 0.01f);
}

}  // namespace

namespace {

// Two characters walking at each other, each to where the other started (or across): their
// agents step aside in the crowd, so the bodies pass without walking into each other, and
// neither is knocked over.
TEST(CharacterCore, TwoCharactersCrossingPathsPassEachOther) {
  struct Case {
    const char* name;
    float offset;  // m between their two lines
    float angle;   // degrees between their headings: 0 head on
  };
  const Case cases[] = {{"head on", 0.0f, 0}, {"slightly off line", 0.15f, 0}, {"at right angles", 0.0f, 90}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CoreWorld w;
    const Vec3 a0{-4, 0, 0}, a1{4, 0, 0};
    const Quat turn = Quat::euler(0, k.angle, 0);
    const Vec3 b0 = turn * Vec3{4, 0, k.offset}, b1 = turn * Vec3{-4, 0, k.offset};
    GameObject* ca = w.spawnCharacter(a0.x, a0.z);
    GameObject* cb = w.spawnCharacter(b0.x, b0.z);
    ASSERT_TRUE(ca && cb);
    WalkerBrain& a = ca->addComponent<WalkerBrain>();
    WalkerBrain& b = cb->addComponent<WalkerBrain>();
    a.target = a1;
    b.target = b1;
    a.behaviour.minDistance = b.behaviour.minDistance = 0.5f;
    float closest = 1e9f, closestAgents = 1e9f;
    for (int i = 0; i < 90 * 14; ++i) {
      w.step();
      Vec3 d = ca->transform().position() - cb->transform().position();
      d.y = 0;
      closest = std::min(closest, d.magnitude());
      if (a.agent && b.agent) {
        Vec3 e = a.agent->transform().position() - b.agent->transform().position();
        e.y = 0;
        closestAgents = std::min(closestAgents, e.magnitude());
      }
    }
    EXPECT_TRUE(a.status.alive);
    EXPECT_TRUE(b.status.alive);
    // The agents keep their avoidance radii apart (within the crowd's slack); the bodies, which
    // lag up to the leash behind, stay clear of each other's middle.
    EXPECT_GE(closestAgents, 2 * BaseNPCLogic::kAvoidanceRadius * 0.9f);
    EXPECT_GE(closest, 0.75f) << "bodies came this close";
    auto flatDistance = [](Vec3 p, Vec3 q) { return std::hypot(p.x - q.x, p.z - q.z); };
    EXPECT_LT(flatDistance(ca->transform().position(), a1), 1.1f);
    EXPECT_LT(flatDistance(cb->transform().position(), b1), 1.1f);
  }
}

// Within minDistance of a target in sight the character stands: every frame its agent goes back
// onto the body and its destination is the body's own position, so it neither walks on nor
// drifts back; out of sight, or farther than minDistance, it walks.
TEST(CharacterCore, AtMinDistanceOfAVisibleTargetItStandsOnItsOwnPosition) {
  struct Case {
    float targetDistance;  // m ahead along +z
    bool inSight;
    bool stands;
  };
  const Case cases[] = {{2.0f, true, true}, {2.0f, false, false}, {3.0f, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.targetDistance << " m, in sight " << k.inSight);
    CoreWorld w;
    GameObject* c = w.spawnCharacter(0, 0);
    ASSERT_NE(c, nullptr);
    w.run(0.3);  // settled before the brain starts
    const Vec3 start = c->transform().position();
    WalkerBrain& b = c->addComponent<WalkerBrain>();
    b.target = start + Vec3{0, 0, k.targetDistance};
    b.inSight = k.inSight;
    float lead = 0, travelled = 0;
    for (int i = 0; i < 90; ++i) {
      w.step();
      const Vec3 p = c->transform().position();
      if (k.stands) {
        // Horizontally: the agent itself stands on the mesh, below the main object.
        const Vec3 l = b.agent->transform().position() - p;
        lead = std::max(lead, std::hypot(l.x, l.z));
        EXPECT_LT(distance(b.agent->destination(), p), 0.02f);
      }
      travelled = std::max(travelled, std::hypot(p.x - start.x, p.z - start.z));
    }
    if (k.stands) {
      EXPECT_LT(lead, 0.02f) << "the agent is put back on the body";
      EXPECT_LT(travelled, 0.15f);
      EXPECT_LT(b.locoMotionSphere->angularVelocity().magnitude(), 0.5f);
    } else {
      EXPECT_GT(travelled, 0.4f);
    }
  }
}

}  // namespace
