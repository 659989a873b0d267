// Where a shot lands: the walk from the struck body up its parents (which body is pushed, who is
// told), the player's damage, the surface effects by layer, and a prop that breaks apart.
#include "GunWorld.h"

#include "engine/destruction/MeshFracture.h"
#include "npc/CommonNPCTriggers.h"
#include "player/PlayerStatus.h"

#include <cmath>

using namespace guntest;

namespace {

constexpr Vec3 kGunAt{1.5f, 1.0f, 0.0f};  // bench gun, clear of the rig, shooting along +z

// A free-floating box body (no gravity) named `name` under parent, centred at world `at`.
Rigidbody& floatingBox(GunWorld& w, const char* name, Transform* parent, const Vec3& at, const Vec3& size, float mass) {
  GameObject& g = w.world.scene().createObject(name, parent);
  g.transform().setPosition(at);
  g.setLayer(10);
  g.addComponent<engine::BoxCollider>().setSize(size);
  auto& b = g.addComponent<Rigidbody>();
  b.setMass(mass);
  b.setUseGravity(false);
  return b;
}

void fire(GunWorld& w, GunRig& r) {
  r.gun->RequestChamberedShot();
  w.step();
}

}  // namespace

TEST(GunHit, OnADummyOnlyTheStruckLimbIsPushedAndTheCharacterIsToldOnce) {
  GunWorld w;
  GunRig r = w.benchGun(kGunAt);
  w.step();
  // Dummy (CommonNPCTriggers) / Torso (body) / Arm (body, in the line of fire).
  GameObject& dummy = w.world.scene().createObject("Dummy");
  auto& npc = dummy.addComponent<CommonNPCTriggers>();
  int shots = 0;
  npc.OnNPCShot.add([&] { ++shots; });
  Rigidbody& torso = floatingBox(w, "Torso", &dummy.transform(), kGunAt + Vec3{0.6f, 0.0f, 3.0f}, {0.4f, 0.6f, 0.3f}, 20);
  const Vec3 armAt = r.barrel->position() + Vec3{0, 0, 3.0f};
  Rigidbody& arm = floatingBox(w, "Arm", &torso.transform(), armAt, {0.3f, 0.1f, 0.1f}, 2);
  w.step();

  fire(w, r);
  EXPECT_EQ(shots, 1);
  w.step();  // the push lands in the next physics step
  // bulletImpulse (10 N) for one step, towards the arm's origin from the gun's.
  const Vec3 dir = (armAt - r.object->transform().position()).normalized();
  const Vec3 want = dir * (r.gun->bulletImpulse * kH / 2.0f);
  EXPECT_LT((arm.velocity() - want).magnitude(), want.magnitude() * 0.02f) << "arm " << arm.velocity().z;
  EXPECT_LT(torso.velocity().magnitude(), 1e-6f) << "only the first body up the chain moves";
  EXPECT_NE(w.world.scene().find("Blood0"), nullptr) << "a limb on the body layer bleeds";
  EXPECT_EQ(w.world.scene().find("Blood1"), nullptr) << "the last blood entry is never used";
}

TEST(GunHit, APlayerIsHitOnceAShotWhereverTheWalkEnds) {
  struct Case {
    const char* name;
    bool alsoCharacter;  // the status object also carries CommonNPCTriggers
  };
  for (const Case& c : {Case{"player", false}, Case{"player and character", true}}) {
    SCOPED_TRACE(c.name);
    GunWorld w;
    GunRig r = w.benchGun(kGunAt);
    GameObject& root = w.world.scene().createObject("Target");
    auto& status = root.addComponent<PlayerStatus>();
    status.setEnabled(false);  // no regeneration: the health read is the shots' alone
    status.health = 50;
    int told = 0;
    if (c.alsoCharacter) root.addComponent<CommonNPCTriggers>().OnNPCShot.add([&] { ++told; });
    Rigidbody& part = floatingBox(w, "Part", &root.transform(), r.barrel->position() + Vec3{0, 0, 2}, {0.5f, 0.5f, 0.5f}, 5);
    part.gameObject().setLayer(0);
    w.step();
    fire(w, r);
    EXPECT_FLOAT_EQ(status.health, 50 - r.gun->bulletImpulse / PlayerStatus::kImpulsePerHealth);
    EXPECT_EQ(told, c.alsoCharacter ? 1 : 0);
  }
}

TEST(GunHit, SurfaceEffectsByLayerAreParentedAndGoneOnTime) {
  struct Case {
    int layer;
    const char* effect;  // spawned template name, or null
    bool parented;
    float life;          // s
  };
  const Case cases[] = {
      {7, "Impact1", true, 2}, {8, "Impact0", true, 2}, {9, "Impact5", true, 2},
      {10, "Blood0", false, 10}, {0, nullptr, false, 0}, {11, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("layer " + std::to_string(c.layer));
    GunWorld w;
    GunRig r = w.benchGun(kGunAt);
    GameObject& wall = w.world.scene().createObject("Wall");
    wall.setLayer(c.layer);
    wall.transform().setPosition(r.barrel->position() + Vec3{0, 0, 4});
    wall.transform().setRotation(Quat::euler(0, 30, 0));
    wall.addComponent<engine::BoxCollider>().setSize({2, 2, 0.2f});
    w.step();
    fire(w, r);
    int spawned = 0;
    for (int i = 0; i < 6; ++i) spawned += w.world.scene().find("Impact" + std::to_string(i)) != nullptr;
    for (int i = 0; i < 2; ++i) spawned += w.world.scene().find("Blood" + std::to_string(i)) != nullptr;
    if (!c.effect) {
      EXPECT_EQ(spawned, 0);
      continue;
    }
    EXPECT_EQ(spawned, 1);
    GameObject* fx = w.world.scene().find(c.effect);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform().parent(), c.parented ? &wall.transform() : nullptr);
    // At the hit point: on the ray, on the turned wall's front face (0.1 m / cos 30 deg before
    // its centre).
    const Vec3 at = fx->transform().position();
    EXPECT_NEAR(at.x, r.barrel->position().x, 1e-3f);
    EXPECT_NEAR(at.y, r.barrel->position().y, 1e-3f);
    EXPECT_NEAR(at.z, wall.transform().position().z - 0.1f / std::cos(30.0f * 3.14159265f / 180.0f), 0.01f);
    if (c.parented) {
      // Forward along the wall's normal, towards the gun.
      EXPECT_GT(dot(fx->transform().forward(), -wall.transform().forward()), 0.999f);
    } else {
      EXPECT_LT(Quat::angle(fx->transform().rotation(), Quat::identity()), 1e-3f);
    }
    auto* particles = fx->getComponent<engine::ParticleSystem>();
    ASSERT_NE(particles, nullptr);
    w.step();
    EXPECT_GT(particles->particleCount(), 0) << "the copy plays";
    w.run(c.life - 0.1f);
    EXPECT_NE(w.world.scene().find(c.effect), nullptr) << "still there just before its time";
    w.run(0.2f);
    EXPECT_EQ(w.world.scene().find(c.effect), nullptr) << "gone after " << c.life << " s";
  }
}

TEST(GunHit, APreparedPropBreaksIntoItsPiecesAfterEnoughShots) {
  GunWorld w;
  GunRig r = w.benchGun(kGunAt);
  GameObject& prop = w.world.scene().createObject("Bottle");
  prop.transform().setPosition(r.barrel->position() + Vec3{0, 0, 2});
  prop.addComponent<engine::BoxCollider>().setSize({0.3f, 0.3f, 0.3f});
  prop.addComponent<Rigidbody>().setUseGravity(false);
  auto& fracture = prop.addComponent<engine::MeshFracture>();
  fracture.damageThreshold = 25;  // the third shot (10 each) breaks it
  GameObject& pieces = w.world.scene().createObject("Pieces", &prop.transform());
  pieces.setActive(false);
  for (int i = 0; i < 4; ++i) {
    GameObject& p = w.world.scene().createObject("Piece" + std::to_string(i), &pieces.transform());
    p.transform().setLocalPosition({i % 2 ? 0.07f : -0.07f, i / 2 ? 0.07f : -0.07f, 0});
    p.addComponent<engine::BoxCollider>().setSize({0.14f, 0.14f, 0.3f});
  }
  int broken = 0;
  fracture.OnBroken.add([&] { ++broken; });
  w.step();
  EXPECT_FALSE(fracture.initialized) << "initialised by the first hit";
  for (int shot = 0; shot < 2; ++shot) {
    fire(w, r);
    w.step(3);
  }
  EXPECT_TRUE(fracture.initialized);
  EXPECT_FLOAT_EQ(fracture.damage, 20);
  EXPECT_FALSE(fracture.broken);
  ASSERT_NE(w.world.scene().find("Bottle"), nullptr);
  const Vec3 hitAt = fracture.lastPoint;
  fire(w, r);
  EXPECT_EQ(broken, 1);
  w.step(2);
  EXPECT_EQ(w.world.scene().find("Bottle"), nullptr) << "the intact prop is gone";
  for (int i = 0; i < 4; ++i) {
    GameObject* p = w.world.scene().find("Piece" + std::to_string(i));
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->transform().parent(), nullptr);
    EXPECT_TRUE(p->activeInHierarchy());
    auto* body = p->getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr) << "a free body";
    EXPECT_GT(dot(body->velocity(), p->transform().position() - hitAt), 0.0f) << "flies away from the hit";
  }
  fire(w, r);
  EXPECT_EQ(broken, 1) << "breaks once";
}
