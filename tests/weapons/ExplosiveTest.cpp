// Explosions, grenades, plasma bombs and the one-shot sound remover, against the blast rule of
// weapons/ExplosionBlast.h integrated by hand (dv = F h / m for one physics step).
#include "WeaponWorld.h"
#include "content/ProceduralSounds.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "weapons/DestroyOnNotPlaying.h"
#include "weapons/ExplosionBlast.h"
#include "weapons/Granade.h"
#include "weapons/PlasmaBomb.h"
#include "weapons/ZovExplosion.h"

#include <algorithm>

namespace weapontest {
namespace {

constexpr int kBlastLayer = 8;
constexpr float kRadius = 2.0f;
constexpr float kStrength = 600.0f;  // N at the centre

bool holds(const std::vector<engine::Ref<Rigidbody>>& list, const Rigidbody* b) {
  return std::any_of(list.begin(), list.end(), [b](const engine::Ref<Rigidbody>& r) { return r.get() == b; });
}

// A blast volume of kRadius at the origin carrying component T (ZovExplosion or PlasmaBomb).
template <class T>
T& blastAt(WeaponWorld& w, const Vec3& at) {
  GameObject& g = w.scene().createObject("Blast");
  g.transform().setPosition(at);
  auto& sphere = g.addComponent<engine::SphereCollider>();
  sphere.setRadius(kRadius);
  sphere.setIsTrigger(true);
  T& t = g.addComponent<T>();
  t.detornationRadius = kRadius;
  t.detornationStrength = kStrength;
  t.layerMask = 1 << kBlastLayer;
  return t;
}

// Bodies around a blast at the origin, as the explosion cases need them.
struct Surroundings {
  Rigidbody* near = nullptr;     // centre of mass 0.5 m away
  Rigidbody* middle = nullptr;   // 1.0 m
  Rigidbody* farther = nullptr;  // 1.5 m
  Rigidbody* limb = nullptr;     // two colliders on child objects, both inside
  Rigidbody* kinematic = nullptr;
  Rigidbody* beyond = nullptr;   // its collider reaches in, its centre of mass 2.3 m out
  Rigidbody* unmasked = nullptr;

  explicit Surroundings(WeaponWorld& w) {
    near = w.box("Near", {0.5f, 0, 0}, {0.2f, 0.2f, 0.2f}, 1.0f, kBlastLayer).getComponent<Rigidbody>();
    middle = w.box("Middle", {0, 0, 1.0f}, {0.2f, 0.2f, 0.2f}, 1.0f, kBlastLayer).getComponent<Rigidbody>();
    farther = w.box("Farther", {-1.5f, 0, 0}, {0.2f, 0.2f, 0.2f}, 1.0f, kBlastLayer).getComponent<Rigidbody>();
    GameObject& l = w.scene().createObject("Limb");
    l.transform().setPosition({0, 1.0f, 0});
    limb = &l.addComponent<Rigidbody>();
    limb->setMass(2.0f);
    for (const float x : {-0.15f, 0.15f}) {
      GameObject& part = w.scene().createObject("Part", &l.transform());
      part.setLayer(kBlastLayer);
      part.transform().setLocalPosition({x, 0, 0});
      part.addComponent<engine::SphereCollider>().setRadius(0.1f);
    }
    GameObject& k = w.box("Kinematic", {0, -1.0f, 0}, {0.2f, 0.2f, 0.2f}, 1.0f, kBlastLayer);
    kinematic = k.getComponent<Rigidbody>();
    kinematic->setIsKinematic(true);
    beyond = w.box("Beyond", {0, 0, -2.3f}, {1.0f, 1.0f, 1.0f}, 1.0f, kBlastLayer).getComponent<Rigidbody>();
    unmasked = w.box("Unmasked", {0, 0.6f, 0.6f}, {0.2f, 0.2f, 0.2f}, 1.0f, 9).getComponent<Rigidbody>();
  }
  std::vector<Rigidbody*> all() const { return {near, middle, farther, limb, kinematic, beyond, unmasked}; }

  // The velocities the blast rule gives the bodies where they stand now (one step of h).
  std::vector<Vec3> expected(float h) const {
    std::vector<Vec3> out;
    for (Rigidbody* b : all())
      out.push_back(b == unmasked || b->isKinematic() ? Vec3{} : expectedVelocity(*b, h));
    return out;
  }
  void expectVelocities(const std::vector<Vec3>& wants) const {
    const std::vector<Rigidbody*> bodies = all();
    for (size_t i = 0; i < bodies.size(); ++i)
      EXPECT_NEAR((bodies[i]->velocity() - wants[i]).magnitude(), 0.0f, 1e-4f) << bodies[i]->gameObject().name();
  }
  static Vec3 expectedVelocity(const Rigidbody& b, float h) {
    return blastForce(kStrength, {}, kRadius, b.worldCenterOfMass()) * (h / b.mass());
  }
};

TEST(Explosion, PushesEachBodyInRangeOnceByTheBlastRule) {
  WeaponWorld w;
  Surroundings s(w);
  ZovExplosion& blast = blastAt<ZovExplosion>(w, {});
  GameObject* blastObject = &blast.gameObject();
  w.step();  // collects; its first frame marks the list filled
  ASSERT_TRUE(blast.filled);
  EXPECT_TRUE(holds(blast.objectsInRange, s.limb));
  EXPECT_EQ(std::count_if(blast.objectsInRange.begin(), blast.objectsInRange.end(),
                          [&](const engine::Ref<Rigidbody>& r) { return r.get() == s.limb; }),
            1);
  EXPECT_FALSE(holds(blast.objectsInRange, s.kinematic));
  EXPECT_FALSE(holds(blast.objectsInRange, s.unmasked));
  EXPECT_TRUE(holds(blast.objectsInRange, s.beyond));  // collected, but its push is zero
  for (Rigidbody* b : s.all()) EXPECT_NEAR(b->velocity().magnitude(), 0.0f, 1e-6f) << b->gameObject().name();
  const std::vector<Vec3> wants = s.expected(w.h);
  w.step();  // second frame: the push (applied in the next step) and the explosion is gone
  EXPECT_EQ(w.scene().find("Blast"), nullptr);
  w.step();
  s.expectVelocities(wants);
  EXPECT_GT(s.near->velocity().magnitude(), s.middle->velocity().magnitude());
  EXPECT_GT(s.middle->velocity().magnitude(), s.farther->velocity().magnitude());
  EXPECT_GT(s.farther->velocity().magnitude(), 0.0f);
  EXPECT_EQ(s.beyond->velocity().magnitude(), 0.0f);
  EXPECT_EQ(s.near->angularVelocity().magnitude(), 0.0f);  // at the centre of mass: no spin
  (void)blastObject;
}

TEST(Explosion, ABodyThatLeftBeforeTheSecondFrameIsNotPushed) {
  WeaponWorld w;
  GameObject& box = w.box("Box", {1.0f, 0, 0}, {0.2f, 0.2f, 0.2f}, 1.0f, kBlastLayer);
  ZovExplosion& blast = blastAt<ZovExplosion>(w, {});
  w.step();
  ASSERT_EQ(blast.objectsInRange.size(), 1u);
  box.transform().setPosition({5, 0, 0});
  w.step(2);
  EXPECT_EQ(box.getComponent<Rigidbody>()->velocity().magnitude(), 0.0f);
}

TEST(Explosion, ReachesABoxAsleepOnTheFloor) {
  WeaponWorld w(kStep, true);
  w.box("Floor", {0, -0.5f, 0}, {20, 1, 20}, 0.0f);
  GameObject& box = w.box("Box", {1.0f, 0.1f, 0}, {0.2f, 0.2f, 0.2f}, 1.0f, kBlastLayer);
  Rigidbody& body = *box.getComponent<Rigidbody>();
  w.run(4.0);
  ASSERT_TRUE(body.isSleeping());
  blastAt<ZovExplosion>(w, {0, 0.1f, 0});
  w.step(3);
  EXPECT_GT(body.velocity().x, 0.5f * Surroundings::expectedVelocity(body, w.h).x);
}

TEST(PlasmaBomb, CollectsKinematicBodiesAndPushesLikeTheExplosion) {
  WeaponWorld w;
  Surroundings s(w);
  PlasmaBomb& bomb = blastAt<PlasmaBomb>(w, {});
  bomb.timeUntilExplode = 5 * w.h;  // goes off on its 5th frame (the bomb has no body here)
  w.step();
  EXPECT_TRUE(holds(bomb.objectsInRange, s.kinematic));
  EXPECT_TRUE(holds(bomb.objectsInRange, s.limb));
  const std::vector<Vec3> wants = s.expected(w.h);
  w.step(6);
  EXPECT_EQ(w.scene().find("Blast"), nullptr);
  w.step();
  s.expectVelocities(wants);
}

// A thrown bomb: a 5 cm ball with its blast volume on a child.
PlasmaBomb& throwBomb(WeaponWorld& w, const Vec3& velocity, GameObject& effect) {
  GameObject& g = w.scene().createObject("PlasmaBomb");
  g.addComponent<engine::SphereCollider>().setRadius(0.05f);
  auto& body = g.addComponent<Rigidbody>();
  body.setMass(0.5f);
  body.setVelocity(velocity);
  GameObject& volume = w.scene().createObject("BlastVolume", &g.transform());
  auto& sphere = volume.addComponent<engine::SphereCollider>();
  sphere.setRadius(kRadius);
  sphere.setIsTrigger(true);
  GameObject& flame = w.scene().createObject("Flame", &g.transform());
  auto& bomb = g.addComponent<PlasmaBomb>();
  bomb.layerMask = 1 << kBlastLayer;
  bomb.effectPrefab = &effect;
  bomb.flameEffect = &flame.transform();
  return bomb;
}

TEST(PlasmaBomb, GoesOffOnContactOrWhenTheFuseRunsOut) {
  struct Case {
    const char* name;
    bool wall;
    float goneBy;  // s
  };
  for (const Case c : {Case{"hits a masked wall", true, 0.5f}, Case{"in the air", false, 2.0f}}) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    if (c.wall) w.box("Wall", {0, 0, 1.0f}, {2, 2, 0.2f}, 0.0f, kBlastLayer);
    GameObject& effect = w.prefab("PlasmaBlast");
    PlasmaBomb& bomb = throwBomb(w, {0, 0, 4}, effect);
    GameObject* bombObject = &bomb.gameObject();
    Transform& flame = *bomb.flameEffect;
    w.step(2);
    EXPECT_GT(Quat::dot(flame.rotation(), Quat::identity()), 0.9999f);  // along +z: its flight
    int frames = 0;
    bool sawContact = false;
    while (w.scene().find("PlasmaBomb") == bombObject && frames < 400) {
      sawContact = sawContact || bomb.triggerd;
      w.step();
      ++frames;
    }
    EXPECT_FALSE(sawContact);  // the frame of the contact is the frame it goes off
    const float t = static_cast<float>(frames + 2) * w.h;
    EXPECT_LE(t, c.goneBy + 1e-3f);
    if (!c.wall) {
      EXPECT_GE(t, c.goneBy - 2 * w.h);
    }
    EXPECT_NE(w.scene().find("PlasmaBlast"), nullptr);  // the effect copy (the template is inactive)
  }
}

TEST(Granade, ExplodesOnTheFrameAfterItsCountedTimeReachesTheFuse) {
  WeaponWorld w(1.0f / 16.0f);
  w.h = 0.125f;  // frames of 1/8 s (two steps each): exact in binary
  GameObject& explosion = w.prefab("GranadeExplosion");
  explosion.addComponent<ZovExplosion>();
  GameObject& g = w.scene().createObject("Granade");
  auto& granade = g.addComponent<Granade>();
  granade.ExplosionPrefab = &explosion;
  w.step(10);
  EXPECT_EQ(granade.Counter, 0.0f);  // not lit: no time counted
  granade.OnTrigger();
  for (int frame = 1; frame <= 40; ++frame) {
    w.step();
    ASSERT_EQ(w.scene().find("GranadeExplosion"), nullptr) << "frame " << frame;
  }
  EXPECT_EQ(granade.Counter, granade.TimeUntilExplode);
  w.step();
  EXPECT_NE(w.scene().find("GranadeExplosion"), nullptr);
  EXPECT_EQ(w.scene().find("Granade"), nullptr);
}

TEST(DestroyOnNotPlaying, RemovesTheObjectThreeSecondsAfterItsSoundEnds) {
  WeaponWorld w;
  auto& audio = w.world.addSystem<engine::AudioSystem>(w.world);
  registerProceduralSounds(audio.assets());
  GameObject& g = w.scene().createObject("Bang");
  auto& source = g.addComponent<engine::AudioSource>();
  source.playOnAwake = false;
  g.addComponent<DestroyOnNotPlaying>();
  source.playOneShot("click");  // 30 ms
  w.step();
  EXPECT_FALSE(g.getComponent<DestroyOnNotPlaying>()->destroyRequested);
  w.run(0.1);
  ASSERT_FALSE(source.isPlaying());
  w.run(DestroyOnNotPlaying::kLinger - 0.2);
  EXPECT_NE(w.scene().find("Bang"), nullptr);
  w.run(0.3);
  EXPECT_EQ(w.scene().find("Bang"), nullptr);
}

}  // namespace
}  // namespace weapontest
