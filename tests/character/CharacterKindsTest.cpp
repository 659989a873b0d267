// The character kinds against a scripted player: the brawler's wait, approach and boxing; the
// gunman's shots, its fists once the gun leaves the hand and the gun let go at death; the
// zombie's sight; the alien's attack clock and single-shot death; the fist's damage.
#include "KindsWorld.h"

#include "content/ProceduralSounds.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Contact.h"
#include "engine/render/ParticleSystem.h"
#include "npc/AlienNPCLogik.h"
#include "npc/BoxingHand.h"
#include "npc/CombatAnimator.h"
#include "npc/EnemyNPCLogic.h"
#include "npc/NPCLogik.h"
#include "npc/ZombieNPCLogik.h"
#include "weapons/Gun.h"

namespace {

using namespace chartest;

float flatDistance(const Transform& a, const Transform& b) {
  Vec3 d = a.position() - b.position();
  d.y = 0;
  return d.magnitude();
}

TEST(CharacterKinds, BrawlerWaitsASecondThenWalksUpAndBoxes) {
  KindsWorld w({0, 0, 6});
  NPCLogik& b = w.spawnKind<NPCLogik>(0, 0, true);
  b.behaviour.targetPlayer = true;
  b.behaviour.attack = true;
  b.behaviour.minDistance = 0.6f;
  b.behaviour.attackRadius = 1.4f;
  w.step();
  const Vec3 start = b.transform().position();
  w.run(0.95);
  EXPECT_LT(flatDistance(b.transform(), w.player->transform()), 6.05f);
  EXPECT_LT((b.transform().position() - start).magnitude(), 0.05f) << "idle for its first second";
  EXPECT_GT(b.waitTilStartCounter, 0.9f);
  EXPECT_FALSE(b.animator && b.animator->getBool("Boxing"));
  float nearest = 1e9f;
  bool boxed = false;
  const float healthBefore = w.status->health;
  for (int i = 0; i < 90 * 12; ++i) {
    w.step();
    nearest = std::min(nearest, flatDistance(b.transform(), w.player->transform()));
    engine::Animator* a = b.animator.get();
    ASSERT_NE(a, nullptr);
    boxed = boxed || a->getBool("Boxing");
    if (boxed && w.status->health < healthBefore) break;
  }
  EXPECT_TRUE(b.status.alive);
  EXPECT_LT(nearest, 1.4f) << "walked up to the player";
  EXPECT_TRUE(boxed);
  EXPECT_LT(w.status->health, healthBefore) << "its fists reached the player";
  // Far off again: no boxing.
  w.movePlayer({30, 0, 30});
  w.step(3);
  EXPECT_FALSE(b.animator->getBool("Boxing"));
}

struct Gunman {
  EnemyNPCLogic* brain = nullptr;
  TestGun* gun = nullptr;
};

Gunman spawnGunman(KindsWorld& w, bool armed) {
  Gunman g;
  g.brain = &w.spawnKind<EnemyNPCLogic>(0, 0, true);
  g.brain->behaviour.targetPlayer = true;
  g.brain->behaviour.attack = true;
  g.brain->layerMask = kWallMask;
  if (armed) {
    g.gun = &w.arm(g.brain->gameObject());
    g.brain->gun = g.gun;
  }
  return g;
}

TEST(CharacterKinds, GunmanAt9mShootsWithPausesFromAFifthToTwoSeconds) {
  KindsWorld w({0, 0, 9});
  Gunman g = spawnGunman(w, true);
  w.run(30);
  ASSERT_TRUE(g.brain->status.alive);
  EXPECT_FLOAT_EQ(g.brain->behaviour.attackRadius, 10);
  EXPECT_FLOAT_EQ(g.brain->behaviour.minDistance, 3);
  ASSERT_NE(g.brain->combatAnimator.get(), nullptr);
  EXPECT_TRUE(g.brain->combatAnimator->isShooting);
  EXPECT_FALSE(g.brain->combatAnimator->boxing);
  EXPECT_EQ(g.brain->combatAnimator->shootingTarget.get(), w.head);
  const auto& shots = g.gun->shots;
  ASSERT_GT(shots.size(), 14u) << "about one shot per 1.1 s";
  double shortest = 1e9, longest = 0;
  for (size_t i = 1; i < shots.size(); ++i) {
    shortest = std::min(shortest, shots[i] - shots[i - 1]);
    longest = std::max(longest, shots[i] - shots[i - 1]);
  }
  // A pause p fires on the first frame past it: up to one frame later.
  EXPECT_GE(shortest, 0.2 - 1e-6);
  EXPECT_LE(longest, 2.0 + kStep + 1e-6);
  EXPECT_LT(shortest, 0.6) << "the draws spread over the range";
  EXPECT_GT(longest, 1.5);
  EXPECT_TRUE(g.gun->HeldByJoint());
  EXPECT_EQ(g.gun->unUsed, 0);
}

TEST(CharacterKinds, UnarmedGunmanAt9mOnlyWalksThenBoxesAtAMetre) {
  KindsWorld w({0, 0, 9});
  Gunman g = spawnGunman(w, false);
  w.run(0.5);
  EXPECT_FLOAT_EQ(g.brain->behaviour.attackRadius, 1);
  EXPECT_FLOAT_EQ(g.brain->behaviour.minDistance, 0.75f);
  EXPECT_FALSE(g.brain->combatAnimator->boxing);
  EXPECT_FALSE(g.brain->combatAnimator->isShooting);
  bool boxing = false;
  for (int i = 0; i < 90 * 20 && !boxing; ++i) {
    w.step();
    boxing = g.brain->combatAnimator->boxing;
  }
  EXPECT_TRUE(boxing);
  EXPECT_LT(distance(g.brain->transform().position(), w.player->transform().position()), 1.0f);
}

TEST(CharacterKinds, GunmanWhoseJointBreaksFallsBackToFistsAndLetsTheGunGoAtDeath) {
  KindsWorld w({0, 0, 6});
  Gunman g = spawnGunman(w, true);
  w.run(3);
  EXPECT_TRUE(g.brain->combatAnimator->isShooting);
  const size_t shots = g.gun->shots.size();
  EXPECT_GT(shots, 0u);
  // Knocked out of the hand: a joint too weak to carry the gun's own weight breaks.
  g.gun->gameObject().getComponent<engine::FixedJoint>()->setBreakForce(1);
  w.step(3);
  EXPECT_FALSE(g.gun->HeldByJoint()) << "the joint broke";
  EXPECT_EQ(g.brain->gun.get(), nullptr) << "a gun out of the hand is forgotten";
  EXPECT_EQ(g.gun->unUsed, 1) << "and released, so its grip colliders come back";
  EXPECT_TRUE(g.gun->colliders[0]->activeSelf());
  EXPECT_FLOAT_EQ(g.brain->behaviour.attackRadius, 1);
  bool boxing = false;
  for (int i = 0; i < 90 * 20 && !boxing; ++i) {
    w.step();
    boxing = g.brain->combatAnimator->boxing;
  }
  EXPECT_TRUE(boxing) << "boxes at 1 m";
  EXPECT_FALSE(g.brain->combatAnimator->isShooting);
  EXPECT_EQ(g.gun->shots.size(), shots) << "no shot without the gun";
  EXPECT_LT(distance(g.brain->transform().position(), w.player->transform().position()), 1.0f);

  // An armed gunman that dies lets its gun go: joint gone, colliders back.
  KindsWorld w2({0, 0, 6});
  Gunman d = spawnGunman(w2, true);
  w2.run(1);
  auto& triggers = *d.brain->gameObject().getComponent<CommonNPCTriggers>();
  for (int i = 0; i < 5; ++i) triggers.OnNPCGotShot();
  w2.step(2);
  EXPECT_FALSE(d.brain->status.alive);
  EXPECT_EQ(d.gun->unUsed, 1);
  EXPECT_EQ(d.brain->gun.get(), nullptr);
  EXPECT_FALSE(d.gun->HeldByJoint());
  EXPECT_TRUE(d.gun->colliders[0]->activeSelf());
  const size_t before = d.gun->shots.size();
  w2.run(3);
  EXPECT_EQ(d.gun->shots.size(), before) << "a dead gunman fires no more";
}

TEST(CharacterKinds, GunmanSightNeedsTheHeadWithinItsRayAndNoWallBetween) {
  struct Case {
    const char* what;
    float playerZ;  // m ahead of the gunman
    float wallZ;    // 0: none
    bool seen;
  };
  const Case cases[] = {
      {"open, 5 m", 5, 0, true},
      {"wall between", 5, 3, false},
      {"wall behind the player", 5, 7, true},
      {"beyond the ray, wall past its end", 14, 12, false},
      {"beyond the ray, open", 14, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    KindsWorld w({0, 0, k.playerZ});
    Gunman g = spawnGunman(w, false);
    g.brain->behaviour.targetPlayer = false;
    if (k.wallZ > 0) w.wall({0, 1, k.wallZ}, {4, 4, 0.3f});
    w.step(2);
    EXPECT_EQ(g.brain->PlayerInSight(), k.seen);
  }
}

struct ZombieWorld : KindsWorld {
  ZombieNPCLogik* z = nullptr;
  explicit ZombieWorld(Vec3 playerAt) : KindsWorld(playerAt) {
    z = &spawnKind<ZombieNPCLogik>(0, 0, true);
    z->gameObject().addComponent<engine::AudioSource>();
    z->layerMask = kWallMask;
    z->idleClip = "impactLight";
    z->walingClip = "impactMedium";
    z->attackingClip = "impactHeavy";
  }
  // The animated model faces yaw degrees (0: +z).
  void face(float yaw) { z->ragdoll->animated->setLocalRotation(Quat::euler(0, yaw, 0)); }
};

TEST(CharacterKinds, ZombieSightTable) {
  struct Case {
    const char* what;
    Vec3 head;      // the player's head, world
    float yaw;      // the zombie's facing, degrees
    float wallZ;    // 0: none
    bool seen;
  };
  const float eye = 0.2f + ZombieNPCLogik::kEyeHeight;  // the main object stands at 0.2 m
  const Case cases[] = {
      {"facing, 5 m", {0, eye, 5}, 0, false, true},
      {"25 degrees off, 5 m", {0, eye, 5}, 25, 0, true},
      {"35 degrees off, 5 m", {0, eye, 5}, 35, 0, false},
      {"behind, 5 m", {0, eye, 5}, 180, 0, false},
      {"35 degrees off, within 1 m", {0, eye, 0.8f}, 35, 0, true},
      {"behind, within 1 m", {0, eye, 0.8f}, 180, 0, true},
      {"wall 3 m away, head 5 m", {0, eye, 5}, 0, 3, false},
      {"wall behind the head", {0, eye, 5}, 0, 8, true},
      {"beyond the ray, wall past its end", {0, eye, 30}, 0, 27, false},
      {"beyond the ray, open", {0, eye, 30}, 0, 0, false},
      {"within the ray, open, 20 m", {0, eye, 20}, 0, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZombieWorld w({30, 0, -30});
    if (k.wallZ > 0) w.wall({0, 1, k.wallZ}, {6, 6, 0.3f});
    w.step();
    w.z->setEnabled(false);  // the test drives the facing
    w.run(0.2);
    w.face(k.yaw);
    w.movePlayer(k.head - Vec3{0, 1.7f, 0});
    EXPECT_EQ(w.z->PlayerInSight(), k.seen);
  }
}

TEST(CharacterKinds, ZombieChasesWhileItSeesAndMoansButIsSilentDead) {
  ZombieWorld w({0, 0, 6});
  w.z->behaviour.attack = true;
  w.z->behaviour.attackRadius = 1.2f;
  w.z->behaviour.minDistance = 0.6f;
  w.step(2);
  EXPECT_TRUE(w.z->behaviour.targetPlayer) << "it faces the player at the start";
  auto* source = w.z->source.get();
  ASSERT_NE(source, nullptr);
  w.run(0.5);
  EXPECT_TRUE(source->isPlaying()) << "walking sound";
  bool attacked = false;
  float nearest = 1e9f;
  for (int i = 0; i < 90 * 12 && !attacked; ++i) {
    w.step();
    nearest = std::min(nearest, flatDistance(w.z->transform(), w.player->transform()));
    attacked = w.z->status.isAttacking;
  }
  EXPECT_TRUE(attacked);
  EXPECT_LT(nearest, 1.2f);
  EXPECT_TRUE(w.z->animator->getBool("Boxing"));
  // Behind a wall it loses the player and stops following.
  w.movePlayer({0, 0, -8});
  w.wall({0, 1, -4}, {8, 6, 0.3f});
  w.run(0.3);
  EXPECT_FALSE(w.z->behaviour.targetPlayer);
  // Dead: silent.
  w.z->status.health = 0;
  w.step();
  EXPECT_FALSE(w.z->status.alive);
  EXPECT_FALSE(source->isPlaying());
  w.run(2);
  EXPECT_FALSE(source->isPlaying()) << "no idle moan from a corpse";
}

// An alien on a plain body (the clock needs no ragdoll): a box with the triggers, the brain,
// a head, a charge effect with particles on its first child and a ball template.
struct AlienWorld : KindsWorld {
  AlienNPCLogik* a = nullptr;
  GameObject* effect = nullptr;
  GameObject* ball = nullptr;
  explicit AlienWorld(Vec3 playerAt) : KindsWorld(playerAt) {
    GameObject& g = world.scene().createObject("Alien");
    g.transform().setPosition({0, 1, 0});
    g.addComponent<Rigidbody>().setMass(20);
    g.addComponent<engine::BoxCollider>().setSize({0.6f, 2, 0.6f});
    g.addComponent<CommonNPCTriggers>();
    GameObject& h = world.scene().createObject("Head", &g.transform());
    h.transform().setLocalPosition({0, 0.8f, 0.4f});
    effect = &world.scene().createObject("Plasma", &g.transform());
    world.scene().createObject("Particles", &effect->transform()).addComponent<engine::ParticleSystem>();
    effect->setActive(false);
    // Kept the way templates are: an active root under an inactive holder.
    GameObject& holder = world.scene().createObject("Templates");
    holder.setActive(false);
    ball = &world.scene().createObject("PlasmaBall", &holder.transform());
    ball->addComponent<Rigidbody>().setUseGravity(false);
    ball->addComponent<engine::SphereCollider>().setRadius(0.1f);
    a = &g.addComponent<AlienNPCLogik>();
    a->attack = true;
    a->targetPlayer = true;
    a->headTransform = &h.transform();
    a->plasmaEffect = effect;
    a->plasmaBallPrefab = ball;
  }
  int balls() {
    int n = 0;
    for (GameObject* o : world.scene().roots())
      if (o->name() == "PlasmaBall" && o->activeSelf()) ++n;
    return n;
  }
};

TEST(CharacterKinds, AlienClockChargesAt4p5FiresAt5PausesOutOfRangeAndDiesFromOneShot) {
  AlienWorld w({0, 0, 12});
  w.run(0.5);
  EXPECT_FLOAT_EQ(w.a->attackCounter, AlienNPCLogik::kResetCounter) << "out of range the clock is reset";
  EXPECT_EQ(w.a->target.get(), w.head);
  // Into range: the charge shows 2.4 s later and the ball leaves 2.9 s later.
  w.movePlayer({0, 0, 4});
  const double t0 = w.world.time().time();
  double charged = -1, fired = -1;
  for (int i = 0; i < 90 * 4 && fired < 0; ++i) {
    w.step();
    const double t = w.world.time().time() - t0;
    if (charged < 0 && w.effect->activeSelf()) charged = t;
    if (fired < 0 && w.balls() > 0) fired = t;
  }
  EXPECT_NEAR(charged, 2.4, 2 * kStep);
  EXPECT_NEAR(fired, 2.9, 2 * kStep);
  // The ball leaves the head towards a point 1 m above the target's head at ballSpeed.
  for (GameObject* r : w.world.scene().roots())
    if (r->name() == "PlasmaBall") {
      const Vec3 v = r->getComponent<Rigidbody>()->velocity();
      EXPECT_NEAR(v.magnitude(), w.a->ballSpeed, 0.05f);
      const Vec3 aim = (w.head->position() + Vec3{0, 1, 0} - w.a->transform().position()).normalized();
      EXPECT_GT(engine::dot(v.normalized(), aim), 0.999f);
    }
  EXPECT_TRUE(w.effect->activeSelf()) << "the charge shows until 2 s after the shot";
  w.run(1.9);
  EXPECT_TRUE(w.effect->activeSelf());
  w.run(0.2);
  EXPECT_FALSE(w.effect->activeSelf());
  // Leaving range during the last half second of a charge: it stands, the clock paused.
  while (w.a->attackCounter < 4.7f) w.step();
  w.movePlayer({0, 0, 9});
  w.step();
  const float paused = w.a->attackCounter;
  const int ballsBefore = w.balls();
  w.run(3);
  EXPECT_FLOAT_EQ(w.a->attackCounter, paused);
  EXPECT_EQ(w.balls(), ballsBefore);
  Vec3 lead = w.a->agent->transform().localPosition();
  lead.y = 0;  // the agent sits on the navigation mesh, below the body's centre
  EXPECT_LT(lead.magnitude(), 1e-3f) << "standing";
  // Back in range: fires when the clock reaches the interval.
  w.movePlayer({0, 0, 4});
  w.run(0.35);
  EXPECT_EQ(w.balls(), ballsBefore + 1);

  // One bullet kills, whatever else; the registry drops it in the same frame.
  w.step();
  EXPECT_EQ(w.living(), 1u);
  w.a->gameObject().getComponent<CommonNPCTriggers>()->OnNPCGotShot();
  EXPECT_FALSE(w.a->alive);
  w.step();
  EXPECT_EQ(w.living(), 0u) << "a dead alien leaves the team registry";
  const float counter = w.a->attackCounter;
  int balls = w.balls();
  bool newBall = false;
  for (int i = 0; i < 90 * 12; ++i) {
    w.step();
    newBall = newBall || w.balls() > balls;
    balls = w.balls();
  }
  EXPECT_FALSE(newBall) << "a dead alien fires nothing";
  EXPECT_EQ(balls, 0) << "spent balls are removed after their life";
  EXPECT_FLOAT_EQ(w.a->attackCounter, counter);
}

TEST(CharacterKinds, AlienWithoutTargetPlayerHasNoTargetAndStands) {
  AlienWorld w({0, 0, 3});
  w.a->targetPlayer = false;
  w.run(8);
  EXPECT_EQ(w.a->target.get(), nullptr);
  EXPECT_EQ(w.balls(), 0);
  EXPECT_FALSE(w.effect->activeSelf());
}

// A fist (a box on a dynamic body) swung into a collider below the player's status object.
struct FistWorld : KindsWorld {
  GameObject* fist = nullptr;
  GameObject* owner = nullptr;
  FistWorld() : KindsWorld({0, 0, 0}) {
    owner = &world.scene().createObject("Character");
    owner->transform().setPosition({0, 1, 2});
    owner->addComponent<CommonNPCTriggers>();
    fist = &world.scene().createObject("RightHand", &owner->transform());
    auto& body = fist->addComponent<Rigidbody>();
    body.setUseGravity(false);
    fist->addComponent<engine::BoxCollider>().setSize({0.1f, 0.1f, 0.1f});
    fist->addComponent<BoxingHand>();
  }
  // Drives the fist at the head (at 1.7 m) for `frames`, then back out.
  void punch(int frames = 40) {
    auto* body = fist->getComponent<Rigidbody>();
    fist->transform().setPosition({0, 1.7f, 0.6f});
    body->setVelocity({0, 0, -3});
    for (int i = 0; i < frames; ++i) {
      body->setVelocity({0, 0, -2});  // reaches the head and keeps pressing
      step();
    }
    fist->transform().setPosition({0, 1.7f, 1.5f});
    body->setVelocity({});
    step(3);
  }
};

TEST(CharacterKinds, FistContactCosts10HealthPerContactBeginAndNoneFromACorpse) {
  FistWorld w;
  w.step();
  w.punch();
  EXPECT_FLOAT_EQ(w.status->health, 90) << "once per contact begin, however long it presses";
  w.punch();
  EXPECT_FLOAT_EQ(w.status->health, 80);
  // The character it belongs to died: no damage.
  w.owner->getComponent<CommonNPCTriggers>()->alive = false;
  w.punch();
  EXPECT_FLOAT_EQ(w.status->health, 80);
}

}  // namespace

namespace {

GameObject& spawnTemplate(KindsWorld& w, const char* name, float x, float z) {
  GameObject* t = w.assets->templateObject(name);
  EXPECT_NE(t, nullptr) << name;
  return engine::instantiate(*t, {x, 0.2f, z}, Quat::identity());
}

bool hasFists(GameObject& c) {
  std::vector<BoxingHand*> fists;
  c.getComponentsInChildren(fists, true);
  return fists.size() == 2;
}

TEST(CharacterKinds, EveryKindTemplateSpawnsWithItsBrainAndParts) {
  KindsWorld w({0, 0, 30});
  GameObject& brawler = spawnTemplate(w, "Brawler", 0, 0);
  GameObject& gunman = spawnTemplate(w, "Gunman", 3, 0);
  GameObject& zombie = spawnTemplate(w, "Zombie", 6, 0);
  GameObject& alien = spawnTemplate(w, "Alien", 9, 0);
  w.run(0.5);
  EXPECT_NE(brawler.getComponent<NPCLogik>(), nullptr);
  EXPECT_TRUE(hasFists(brawler));
  EXPECT_NE(zombie.getComponent<ZombieNPCLogik>(), nullptr);
  EXPECT_NE(zombie.getComponent<ZombieNPCLogik>()->source.get(), nullptr);
  EXPECT_TRUE(hasFists(zombie));
  EXPECT_NE(gunman.getComponent<EnemyNPCLogic>(), nullptr);
  // The pistol sits in the physical right hand on a fixed joint.
  Transform* pistol = nullptr;
  for (GameObject* r : w.world.scene().roots())
    if (r->name() == "Pistol") pistol = &r->transform();
  ASSERT_NE(pistol, nullptr) << "the gun leaves the character's tree to be its own prop";
  auto* joint = pistol->gameObject().getComponent<engine::FixedJoint>();
  ASSERT_NE(joint, nullptr);
  ASSERT_NE(joint->connectedBody(), nullptr);
  EXPECT_EQ(joint->connectedBody()->gameObject().name(), "RightHand");
  EXPECT_TRUE(joint->connectedBody()->transform().isChildOf(gunman.transform()));
  EXPECT_LT(distance(pistol->position(), joint->connectedBody()->transform().position()), 0.2f);
  auto* brain = gunman.getComponent<EnemyNPCLogic>();
  auto* gun = pistol->gameObject().getComponent<Gun>();
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(brain->gun.get(), gun) << "armed with the firearm itself";
  EXPECT_TRUE(gun->usedByNPC);
  Transform* grip = pistol->find("GripZone");
  ASSERT_NE(grip, nullptr);
  EXPECT_FALSE(grip->gameObject().activeSelf()) << "grip colliders hidden while carried";
  auto* a = alien.getComponent<AlienNPCLogik>();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->plasmaEffect.get(), nullptr);
  EXPECT_TRUE(a->plasmaEffect->transform().isChildOf(alien.transform())) << "the copy's own effect";
  ASSERT_NE(a->headTransform.get(), nullptr);
  EXPECT_TRUE(a->headTransform->isChildOf(alien.transform()));
  ASSERT_NE(a->plasmaBallPrefab.get(), nullptr);
  EXPECT_NE(a->plasmaBallPrefab->getComponent<Rigidbody>(), nullptr);
  for (GameObject* c : {&brawler, &gunman, &zombie, &alien}) {
    EXPECT_LT(tiltOf(c->transform()), 15.0f) << c->name() << " stands";
    EXPECT_NE(c->getComponent<CommonNPCTriggers>(), nullptr);
  }
  EXPECT_EQ(w.living(), 4u);
  for (const auto& e : w.world.log().entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
  // The gunman dies: the gun drops out of the hand and keeps its colliders.
  for (int i = 0; i < 5; ++i) gunman.getComponent<CommonNPCTriggers>()->OnNPCGotShot();
  w.step(2);
  EXPECT_FALSE(brain->status.alive);
  EXPECT_EQ(brain->gun.get(), nullptr);
  EXPECT_EQ(pistol->gameObject().getComponent<engine::FixedJoint>(), nullptr) << "joint destroyed";
  EXPECT_FALSE(gun->usedByNPC);
  EXPECT_TRUE(grip->gameObject().activeSelf());
  std::vector<engine::Collider*> colliders;
  pistol->gameObject().getComponentsInChildren(colliders, false);
  EXPECT_GE(colliders.size(), 2u) << "the gun keeps its colliders";
}

}  // namespace

namespace {

TEST(CharacterKinds, AlienTemplateWalksIntoRangeAndFires) {
  KindsWorld w({0, 0, 9});
  GameObject& alien = spawnTemplate(w, "Alien", 0, 0);
  auto* a = alien.getComponent<AlienNPCLogik>();
  ASSERT_NE(a, nullptr);
  bool fired = false;
  float nearest = 1e9f;
  for (int i = 0; i < 90 * 14 && !fired; ++i) {
    w.step();
    nearest = std::min(nearest, distance(alien.transform().position(), w.head->position()));
    for (GameObject* r : w.world.scene().roots()) fired = fired || r->name() == "PlasmaBall";
  }
  EXPECT_LE(nearest, a->attackRadius) << "walked into range";
  EXPECT_TRUE(fired);
  EXPECT_TRUE(a->alive);
  EXPECT_LT(tiltOf(alien.transform()), 15.0f);
}

}  // namespace

namespace {

// The gunman's pistol, as the template holds it, lands its shots on the player's body: each hit
// costs bulletImpulse / 50 health (regeneration is off in this world, so the loss counts the
// hits). Standing, and walking in from 9 m (it shoots on the way).
TEST(CharacterKinds, GunmanTemplateAt9mHitsThePlayersBody) {
  struct Case {
    const char* what;
    bool walks;
    float minShare;  // of the shots fired, landed on the player
  };
  const Case cases[] = {{"standing at 9 m", false, 0.75f}, {"walking in from 9 m", true, 0.6f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    KindsWorld w({0, 0, 9});
    GameObject& gunman = spawnTemplate(w, "Gunman", 0, 0);
    auto* brain = gunman.getComponent<EnemyNPCLogic>();
    ASSERT_NE(brain, nullptr);
    brain->behaviour.targetPlayer = k.walks;
    auto* gun = dynamic_cast<Gun*>(brain->gun.get());
    ASSERT_NE(gun, nullptr);
    int shots = 0;
    float before = brain->shootingCounter;
    for (int i = 0; i < 90 * 12; ++i) {
      w.step();
      if (brain->shootingCounter < before) ++shots;  // the counter restarts at every shot
      before = brain->shootingCounter;
    }
    w.step();  // the last request fires in the gun's next update
    ASSERT_TRUE(brain->status.alive);
    ASSERT_EQ(brain->gun.get(), gun) << "still in the hand";
    EXPECT_GE(shots, 5);
    const float hits = (100 - w.status->health) / (gun->bulletImpulse / PlayerStatus::kImpulsePerHealth);
    EXPECT_GE(hits, k.minShare * static_cast<float>(shots)) << shots << " shots";
    EXPECT_LE(hits, static_cast<float>(shots) + 0.01f) << "one hit per shot at most";
    std::printf("gunman %s: %.0f of %d shots hit the player\n", k.what, hits, shots);
  }
}

}  // namespace
