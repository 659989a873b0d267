// Knives and axes driven through the physics: tip-first entry, the slide joint, friction and its
// reaction on the penetrated body, wounds in a character limb, pulling out, and the axe's weld.
#include "WeaponWorld.h"
#include "core/PositionTracker.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "npc/CommonNPCTriggers.h"
#include "weapons/Axe.h"
#include "weapons/AxeTrigger.h"
#include "weapons/ZovKnifePhysics.h"

namespace weapontest {
namespace {

constexpr int kTargetLayer = 8;
constexpr int kLimbLayer = 10;

// Steps until the knife is stuck in something (at most `seconds`); true when it is.
bool runUntilStuck(WeaponWorld& w, const Knife& k, double seconds = 1.0) {
  for (int i = 0; i < static_cast<int>(seconds / w.h); ++i) {
    w.step();
    if (!k.physics->connectedObjects.empty()) return true;
  }
  return false;
}

Vec3 momentum(const Rigidbody& a, const Rigidbody& b) { return a.velocity() * a.mass() + b.velocity() * b.mass(); }

int childrenNamed(const Transform& t, const std::string& name) {
  int n = 0;
  for (const Transform* c : t.children()) n += c->gameObject().name() == name ? 1 : 0;
  return n;
}

// The knife flies at 1.5 m/s into a free 2 kg box whose near face is 0.4 m ahead (0.6 m deep).
struct StabFixture {
  WeaponWorld w;
  GameObject& box;
  Knife knife;
  explicit StabFixture(int layer = kTargetLayer)
      : box(w.box("Target", {0, 0, 0.7f}, {0.4f, 0.4f, 0.6f}, 2.0f, layer)),
        knife(makeKnife(w, {0, 0, 0}, (1 << kTargetLayer) | (1 << kLimbLayer))) {
    knife.body->setVelocity({0, 0, 1.5f});
  }
  Vec3 knifeInBox() const { return box.transform().inverseTransformPoint(knife.root->transform().position()); }
};

TEST(Knife, TipThenBladeSticksAndSlidesOnlyAlongTheBlade) {
  StabFixture f;
  ASSERT_TRUE(runUntilStuck(f.w, f.knife));
  ZovKnifedObject& entry = f.knife.physics->connectedObjects[0];
  EXPECT_EQ(entry.mainObject.get(), &f.box);
  EXPECT_TRUE(f.knife.physics->triggerdObjects.empty());
  ASSERT_NE(f.knife.root->getComponent<engine::ConfigurableJoint>(), nullptr);
  ASSERT_NE(f.knife.root->getComponent<PositionTracker>(), nullptr);
  EXPECT_EQ(childrenNamed(f.box.transform(), "PenetrationPoint"), 1);
  EXPECT_EQ(childrenNamed(f.box.transform(), "FrictionTarget"), 1);
  EXPECT_TRUE(f.w.physics->getIgnoreCollision(*f.knife.blade, *f.box.getComponent<engine::BoxCollider>()));

  // Along the blade it slides in.
  const Vec3 entered = f.knifeInBox();
  for (int i = 0; i < 30; ++i) {
    f.knife.body->addForce(f.knife.root->transform().forward() * 2.0f);
    f.w.step();
  }
  EXPECT_GT(f.knifeInBox().z - entered.z, 0.05f);
  EXPECT_NEAR(f.knifeInBox().x, entered.x, 1e-3f);
  EXPECT_NEAR(f.knifeInBox().y, entered.y, 1e-3f);

  // Sideways pushes and a twist move the knife with the box, not across it.
  const Vec3 before = f.knifeInBox();
  const Quat turnBefore = f.box.transform().rotation().inverse() * f.knife.root->transform().rotation();
  for (int i = 0; i < 30; ++i) {
    f.knife.body->addForce({3, 2, 0});
    f.knife.body->addTorque({0, 0.05f, 0});
    f.w.step();
    ASSERT_EQ(f.knife.physics->connectedObjects.size(), 1u);
  }
  const Vec3 after = f.knifeInBox();
  EXPECT_NEAR(after.x, before.x, 0.003f);
  EXPECT_NEAR(after.y, before.y, 0.003f);
  const Quat turnAfter = f.box.transform().rotation().inverse() * f.knife.root->transform().rotation();
  EXPECT_GT(std::fabs(Quat::dot(turnBefore, turnAfter)), 0.9999f);
}

TEST(Knife, BladeFirstDoesNotStick) {
  StabFixture f;
  f.knife.tipTrigger->setEnabled(false);  // the tip never reports the box
  f.w.run(1.0);
  EXPECT_TRUE(f.knife.physics->connectedObjects.empty());
  EXPECT_EQ(f.knife.root->getComponent<engine::ConfigurableJoint>(), nullptr);
  // The solid blade met the box: the knife's front stays at its face.
  EXPECT_LT(f.knifeInBox().z + 0.16f, -0.2f + 0.02f);
}

// Pushed deeper, the knife drags the friction target at maxDistance behind it, and every newton
// of friction on the knife goes back to the box in the same step: the pair's momentum changes by
// the outside push alone, whatever the tracker's strength.
TEST(Knife, FrictionReactionKeepsMomentumAndTheTargetTrails) {
  for (const float strength : {1.0f, 0.5f}) {
    SCOPED_TRACE(strength);
    StabFixture f;
    ASSERT_TRUE(runUntilStuck(f.w, f.knife));
    f.w.step(5);
    f.knife.physics->connectedObjects[0].pt->multiply = strength;
    Rigidbody& boxBody = *f.box.getComponent<Rigidbody>();
    const Vec3 p0 = momentum(*f.knife.body, boxBody);
    const Vec3 push = f.knife.root->transform().forward() * 1.5f;
    const Vec3 start = f.knifeInBox();
    float worst = 0;
    bool trailed = false;
    for (int n = 1; n <= 60; ++n) {
      f.knife.body->addForce(push);
      f.w.step();
      const Vec3 expected = p0 + push * (f.w.h * static_cast<float>(n));
      worst = std::max(worst, (momentum(*f.knife.body, boxBody) - expected).magnitude());
      ASSERT_EQ(f.knife.physics->connectedObjects.size(), 1u);
      const ZovKnifedObject& entry = f.knife.physics->connectedObjects[0];
      const float lag = (entry.frictionTarget->position() - f.knife.body->position()).magnitude();
      EXPECT_LE(lag, f.knife.physics->maxDistance + 1e-4f);
      if (lag > f.knife.physics->maxDistance - 1e-3f) trailed = true;
    }
    EXPECT_LT(worst, 2e-3f);
    EXPECT_TRUE(trailed);
    EXPECT_GT(f.knifeInBox().z - start.z, 0.05f);
  }
}

TEST(Knife, LimbBleedsAndReportsAWoundEachFramePastFiveCentimetres) {
  WeaponWorld w;
  GameObject& character = w.scene().createObject("Character");
  auto& triggers = character.addComponent<CommonNPCTriggers>();
  int wounds = 0;
  triggers.OnNPCKnife.add([&wounds] { ++wounds; });
  GameObject& limb = w.scene().createObject("Forearm", &character.transform());
  limb.setLayer(kLimbLayer);
  limb.transform().setPosition({0, 0, 0.6f});
  limb.addComponent<engine::BoxCollider>().setSize({0.4f, 0.4f, 0.4f});
  limb.addComponent<Rigidbody>().setMass(3.0f);
  GameObject& blood = w.prefab("Blood");

  Knife k = makeKnife(w, {0, 0, 0}, 1 << kLimbLayer);
  k.physics->bloodPrefab = &blood;
  k.body->setVelocity({0, 0, 1.5f});
  ASSERT_TRUE(runUntilStuck(w, k));
  ASSERT_EQ(childrenNamed(limb.transform(), "Blood"), 1);
  EXPECT_EQ(k.physics->connectedObjects[0].npcTrigger.get(), &triggers);

  // Shallow: no wound. Then pushed in past 5 cm and left there: one report per frame.
  int frames = 0, deepFrames = 0;
  const auto frame = [&] {
    const int before = wounds;
    w.step();
    ++frames;
    ASSERT_EQ(k.physics->connectedObjects.size(), 1u) << "frame " << frames;
    const bool deep = k.physics->connectedObjects[0].penetrationDepth > ZovKnifePhysics::kWoundDepth;
    deepFrames += deep ? 1 : 0;
    EXPECT_EQ(wounds - before, deep ? 1 : 0) << "frame " << frames;
  };
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(wounds, 0);
  for (int i = 0; i < 25; ++i) {
    k.body->addForce(k.root->transform().forward() * 2.0f);
    frame();
  }
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_GT(deepFrames, 20);
  EXPECT_EQ(wounds, deepFrames);

  // The blood goes after 30 s.
  w.run(ZovKnifePhysics::kBloodLife + 0.1);
  EXPECT_EQ(childrenNamed(limb.transform(), "Blood"), 0);
}

TEST(Knife, PulledOutEverythingItAddedIsGone) {
  StabFixture f;
  ASSERT_TRUE(runUntilStuck(f.w, f.knife));
  f.w.step(10);
  for (int i = 0; i < 180 && !f.knife.physics->connectedObjects.empty(); ++i) {
    f.knife.body->addForce(f.knife.root->transform().forward() * -8.0f);
    f.w.step();
  }
  EXPECT_TRUE(f.knife.physics->connectedObjects.empty());
  EXPECT_EQ(f.knife.root->getComponent<engine::ConfigurableJoint>(), nullptr);
  EXPECT_EQ(f.knife.root->getComponent<PositionTracker>(), nullptr);
  EXPECT_EQ(childrenNamed(f.box.transform(), "PenetrationPoint"), 0);
  EXPECT_EQ(childrenNamed(f.box.transform(), "FrictionTarget"), 0);
  EXPECT_FALSE(f.w.physics->getIgnoreCollision(*f.knife.blade, *f.box.getComponent<engine::BoxCollider>()));
  // Free again: it comes away from the box.
  f.w.step(20);
  EXPECT_LT(f.knifeInBox().z + 0.16f, -0.2f);
}

TEST(Knife, BodyDestroyedWhileStuck) {
  StabFixture f;
  ASSERT_TRUE(runUntilStuck(f.w, f.knife));
  f.w.step(5);
  f.w.scene().destroy(&f.box);
  f.w.step(3);
  EXPECT_TRUE(f.knife.physics->connectedObjects.empty());
  EXPECT_EQ(f.knife.root->getComponent<engine::ConfigurableJoint>(), nullptr);
  EXPECT_EQ(f.knife.root->getComponent<PositionTracker>(), nullptr);
  const Vec3 v = f.knife.body->velocity();
  f.w.step(10);
  EXPECT_TRUE(f.knife.body->position().isFinite());
  EXPECT_NEAR((f.knife.body->velocity() - v).magnitude(), 0.0f, 1e-3f);  // nothing holds it
}

// --- Axe ---

// An axe head (a 10 cm solid box) with its blade volume reaching 10 cm ahead along +z.
struct AxeRig {
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  Axe* axe = nullptr;
  AxeTrigger* trigger = nullptr;
};

AxeRig makeAxe(WeaponWorld& w, const Vec3& pos, int mask) {
  AxeRig a;
  a.root = &w.scene().createObject("Axe");
  a.root->transform().setPosition(pos);
  a.root->addComponent<engine::BoxCollider>().setSize({0.1f, 0.1f, 0.1f});
  a.body = &a.root->addComponent<Rigidbody>();
  a.body->setMass(1.0f);
  a.body->setMaxAngularVelocity(100);
  a.axe = &a.root->addComponent<Axe>();
  a.axe->AxeMask = mask;
  GameObject& blade = w.scene().createObject("AxeBlade", &a.root->transform());
  blade.transform().setLocalPosition({0, 0, 0.1f});
  auto& bc = blade.addComponent<engine::BoxCollider>();
  bc.setSize({0.02f, 0.1f, 0.1f});
  bc.setIsTrigger(true);
  a.trigger = &blade.addComponent<AxeTrigger>();
  a.trigger->axe = a.axe;
  a.axe->axeTrigger = a.trigger;
  return a;
}

TEST(AxeTable, SticksToWhatItHitsFastEnough) {
  struct Case {
    const char* name;
    float speed;  // m/s along +z
    float spin;   // rad/s about x
    int layer;    // of the target
    bool dynamicTarget;
    bool stuck;
  };
  const Case cases[] = {
      {"fast into a body", 3, 0, kTargetLayer, true, true},
      {"slow, slow spin", 1, 2, kTargetLayer, true, false},
      {"slow but spinning fast", 1, 50, kTargetLayer, true, true},
      {"fast, layer not masked", 3, 0, 9, true, false},
      {"fast into a static object", 3, 0, kTargetLayer, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    GameObject& target = w.box("Target", {0, 0, 0.8f}, {0.6f, 0.6f, 0.6f}, c.dynamicTarget ? 5.0f : 0.0f, c.layer);
    AxeRig a = makeAxe(w, {0, 0, 0}, 1 << kTargetLayer);
    a.body->setVelocity({0, 0, c.speed});
    a.body->setAngularVelocity({c.spin, 0, 0});
    w.run(1.0);
    engine::FixedJoint* weld = a.axe->fJoint.get();
    EXPECT_EQ(weld != nullptr, c.stuck);
    if (weld) {
      EXPECT_EQ(weld->connectedBody(), target.getComponent<Rigidbody>());
    }
  }
}

// The weld's break force is a force: the same pull breaks it, or not, at any step length.
TEST(AxeTable, WeldBreaksAtTheStatedForceAtAnyStepLength) {
  for (const float h : {1.0f / 90.0f, 1.0f / 30.0f}) {
    for (const float pull : {90.0f, 110.0f}) {
      SCOPED_TRACE(testing::Message() << "step " << h << " s, pull " << pull << " N");
      WeaponWorld w(h);
      w.box("Wall", {0, 0, 0.8f}, {0.6f, 0.6f, 0.6f}, 0.0f, kTargetLayer);
      // The blade volume already in the wall, the head clear of it, swung fast along the face.
      AxeRig a = makeAxe(w, {0, 0, 0.4f}, 1 << kTargetLayer);
      a.body->setVelocity({3, 0, 0});
      for (int i = 0; i < 200 && !a.axe->fJoint; ++i) w.step();
      ASSERT_TRUE(a.axe->fJoint);
      engine::FixedJoint* first = a.axe->fJoint.get();
      bool broke = false;
      for (int i = 0; i < static_cast<int>(0.5f / h); ++i) {
        a.body->addForce({0, 0, -pull});
        w.step();
        if (a.axe->fJoint.get() != first) broke = true;
        if (broke) break;
      }
      EXPECT_EQ(broke, pull > a.axe->BreakingForce);
      if (broke) {
        // Pulled on, the axe comes out and stays free.
        for (int i = 0; i < static_cast<int>(0.5f / h); ++i) {
          a.body->addForce({0, 0, -pull});
          w.step();
        }
        EXPECT_FALSE(a.axe->fJoint);
        EXPECT_FALSE(a.trigger->Triggerd);
      }
    }
  }
}

}  // namespace
}  // namespace weapontest
