// A prop prepared in pieces: what damage counts, when it breaks, where the pieces go.
#include "engine/destruction/MeshFracture.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <limits>

using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;

// Fixture for the tests below: it builds a world with one prop and runs one frame, but leaves
// initialize() to each test so that the state before it can be checked too. The OnBroken handler
// captures this, so an instance must stay where it was constructed.
struct Prop {
  World world;
  GameObject* prop = nullptr;
  MeshFracture* fracture = nullptr;
  int broken = 0;

  // A 0.4 m box moving at `velocity` (no gravity) with `pieces` authored pieces (0: none).
  explicit Prop(int pieces, const Vec3& velocity = {}) {
    world.time().setFixedDeltaTime(kH);
    world.addSystem<PhysicsWorld>(world);
    prop = &world.scene().createObject("Prop");
    prop->transform().setPosition({0, 1, 0});
    prop->addComponent<BoxCollider>().setSize({0.4f, 0.4f, 0.4f});
    auto& body = prop->addComponent<Rigidbody>();
    body.setUseGravity(false);
    body.setVelocity(velocity);
    fracture = &prop->addComponent<MeshFracture>();
    fracture->damageThreshold = 30;
    // With 0 pieces no container object is created at all, not even an empty one.
    if (pieces > 0) {
      GameObject& root = world.scene().createObject(MeshFracture::kPiecesName, &prop->transform());
      // Starting inactive gives the later activeInHierarchy() check its meaning: breaking has to
      // switch the pieces on.
      root.setActive(false);
      for (int i = 0; i < pieces; ++i) {
        GameObject& p = world.scene().createObject("Piece" + std::to_string(i), &root.transform());
        // Piece 0 sits at x = -0.1 and piece 1 at +0.1; each is 0.2 wide, so two pieces exactly
        // fill the 0.4 box.
        p.transform().setLocalPosition({i % 2 ? 0.1f : -0.1f, 0, 0});
        p.addComponent<BoxCollider>().setSize({0.2f, 0.4f, 0.4f});
      }
    }
    fracture->OnBroken.add([this] { ++broken; });
    world.frame(kH);
  }
  GameObject* piece(int i) { return world.scene().find("Piece" + std::to_string(i)); }
};

}  // namespace

TEST(MeshFracture, OnlyFinitePositiveDamageAfterInitialiseCounts) {
  Prop p(2);
  // 50 is above the threshold of 30, so it would break the prop if it counted.
  p.fracture->applyDamage(50, {0, 1, 0}, 0.1f, nullptr);
  EXPECT_EQ(p.fracture->damage, 0) << "not initialised yet";
  p.fracture->initialize();
  ASSERT_NE(p.fracture->pieces.get(), nullptr) << "found by name";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN fails every ordered comparison and infinity exceeds any threshold, so neither is caught by
  // a check for negative or zero amounts.
  for (float bad : {-5.0f, 0.0f, nan, std::numeric_limits<float>::infinity()})
    p.fracture->applyDamage(bad, {0, 1, 0}, 0.1f, nullptr);
  // The amount is valid here; the NaN in the hit point alone must reject the call.
  p.fracture->applyDamage(5, {nan, 1, 0}, 0.1f, nullptr);
  EXPECT_EQ(p.fracture->damage, 0);
  p.fracture->applyDamage(29.5f, {0, 1, 0}, 0.1f, nullptr);
  EXPECT_FALSE(p.fracture->broken) << "below the threshold";
  p.fracture->initialize();  // again: changes nothing
  EXPECT_FLOAT_EQ(p.fracture->damage, 29.5f);
}

TEST(MeshFracture, AtTheThresholdThePiecesFlyFreeWithThePropsVelocityAndTheWholeGoes) {
  const Vec3 moving{0, 0, 2};
  Prop p(2, moving);
  p.fracture->initialize();
  // At 0.3 left of the centre the hit lies outside the box and left of both piece centres, so
  // "away" is +x for each.
  const Vec3 hit = p.prop->transform().position() + Vec3{-0.3f, 0, 0};  // left of the prop
  // Exactly the threshold, which shows the limit is inclusive.
  p.fracture->applyDamage(30, hit, 0.1f, nullptr);
  EXPECT_TRUE(p.fracture->broken);
  EXPECT_EQ(p.broken, 1);
  p.fracture->applyDamage(30, hit, 0.1f, nullptr);
  EXPECT_EQ(p.broken, 1) << "breaks once";
  for (int i = 0; i < 2; ++i) {
    GameObject* g = p.piece(i);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->transform().parent(), nullptr);
    EXPECT_TRUE(g->activeInHierarchy());
    Rigidbody* b = g->getComponent<Rigidbody>();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->mass(), p.fracture->pieceMass);
    EXPECT_NEAR(b->velocity().z, moving.z, 1e-4f) << "carries the prop's motion";
    // The prop has no x velocity of its own, so any x motion comes from the break.
    EXPECT_GT(b->velocity().x, 0.0f) << "away from the damage, which came from the left";
  }
  // The prop's removal is checked only after another frame.
  p.world.frame(kH);
  EXPECT_EQ(p.world.scene().find("Prop"), nullptr);
  EXPECT_NE(p.piece(0), nullptr) << "the pieces outlive the prop";
}

TEST(MeshFracture, APropWithoutPiecesIsSimplyRemoved) {
  Prop p(0);
  p.fracture->initialize();
  p.fracture->applyDamage(100, {0, 1, 0}, 0.1f, nullptr);
  EXPECT_EQ(p.broken, 1);
  p.world.frame(kH);
  EXPECT_EQ(p.world.scene().find("Prop"), nullptr);
}
