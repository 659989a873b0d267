// The arrow's weld: where an arrow sticks, and that its break force is a force at any step length.
#include "WeaponWorld.h"
#include "engine/physics/FixedJoint.h"
#include "weapons/Arrow.h"

namespace weapontest {
namespace {

constexpr int kTargetLayer = 8;

// An arrow along +z: a solid shaft (off in flight) and a trigger at the head.
Arrow& makeArrow(WeaponWorld& w, const Vec3& pos, float speed) {
  GameObject& root = w.scene().createObject("Arrow");
  root.transform().setPosition(pos);
  auto& shaft = root.addComponent<engine::BoxCollider>();
  shaft.setSize({0.01f, 0.01f, 0.5f});
  root.addComponent<Rigidbody>().setMass(0.05f);
  auto& arrow = root.addComponent<Arrow>();
  arrow.StartVel = speed;
  arrow.ArrowMask = 1 << kTargetLayer;
  arrow.MainCollider = &shaft;
  GameObject& head = w.scene().createObject("Head", &root.transform());
  head.transform().setLocalPosition({0, 0, 0.25f});
  auto& hc = head.addComponent<engine::SphereCollider>();
  hc.setRadius(0.01f);
  hc.setIsTrigger(true);
  return arrow;
}

TEST(ArrowSticks, StaticWallHoldsItInTheWorldABodyCarriesIt) {
  for (const bool dynamicTarget : {false, true}) {
    SCOPED_TRACE(dynamicTarget ? "box" : "wall");
    WeaponWorld w;
    GameObject& target = w.box("Target", {0, 0, 3}, {2, 2, 0.6f}, dynamicTarget ? 5.0f : 0.0f, kTargetLayer);
    Arrow& arrow = makeArrow(w, {0, 0, 0}, 20);
    w.step(3);
    EXPECT_FALSE(arrow.MainCollider->enabled());  // flying fast: the shaft is off
    w.run(0.5);
    ASSERT_TRUE(arrow.fJoint);
    EXPECT_EQ(arrow.Fixed, dynamicTarget);
    EXPECT_EQ(arrow.fJoint->connectedBody(), dynamicTarget ? target.getComponent<Rigidbody>() : nullptr);
    const Vec3 at = arrow.transform().position();
    EXPECT_GT(at.z + 0.25f, 2.7f - 0.25f);  // its head reached the target
    if (!dynamicTarget) {
      w.run(0.5);
      EXPECT_LT((arrow.transform().position() - at).magnitude(), 0.01f);
      EXPECT_TRUE(arrow.MainCollider->enabled());  // at rest the shaft is solid again
    }
  }
}

TEST(ArrowSticks, WeldBreaksAtTheStatedForceAtAnyStepLength) {
  for (const float h : {1.0f / 90.0f, 1.0f / 30.0f}) {
    for (const float pull : {90.0f, 110.0f}) {
      SCOPED_TRACE(testing::Message() << "step " << h << " s, pull " << pull << " N");
      WeaponWorld w(h);
      w.box("Wall", {0, 0, 3}, {2, 2, 0.6f}, 0.0f, kTargetLayer);
      Arrow& arrow = makeArrow(w, {0, 0, 0}, 20);
      for (int i = 0; i < 200 && !arrow.fJoint; ++i) w.step();
      ASSERT_TRUE(arrow.fJoint);
      w.step(2);
      Rigidbody& body = *arrow.rigid;
      for (int i = 0; i < static_cast<int>(0.5f / h) && arrow.fJoint; ++i) {
        body.addForce({0, 0, -pull});
        w.step();
      }
      EXPECT_EQ(!arrow.fJoint, pull > arrow.BreakingForce);
    }
  }
}

}  // namespace
}  // namespace weapontest
