// Ray casts, sphere casts and overlaps: masks, triggers, start-inside rule, compound children.
#include "PhysicsTestScene.h"

#include <gtest/gtest.h>

using namespace engine;
using physics_test::Rig;

namespace {

struct MaskCase {
  int layer;
  uint32_t mask;
  bool hits;
};

class RayMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(RayMasks, RayAndOverlapHonourLayerMask) {
  const MaskCase c = GetParam();
  Rig r;
  GameObject& target = r.box("Target", {0, 0, 5}, {1, 1, 1}, false);
  target.setLayer(c.layer);
  RaycastHit hit;
  EXPECT_EQ(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, c.mask), c.hits);
  if (c.hits) {
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.collider, target.getComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
  }
  std::vector<Collider*> found;
  EXPECT_EQ(r.phys.overlapSphere({0, 0, 4}, 0.6f, found, c.mask) == 1, c.hits);
}

INSTANTIATE_TEST_SUITE_P(Table, RayMasks,
                         ::testing::Values(MaskCase{0, kAllLayers, true}, MaskCase{0, 1u, true}, MaskCase{0, 2u, false},
                                           MaskCase{7, 1u << 7, true}, MaskCase{7, ~(1u << 7), false},
                                           MaskCase{31, 1u << 31, true}, MaskCase{31, 0x7fffffffu, false},
                                           MaskCase{3, 0u, false}));

TEST(Queries, DefaultRayMaskSkipsIgnoreRaycastLayer) {
  Rig r;
  GameObject& t = r.box("T", {0, 0, 5}, {1, 1, 1}, false);
  t.setLayer(kIgnoreRaycastLayer);
  EXPECT_FALSE(r.phys.raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers));
}

TEST(Queries, TriggersByDefaultAndOnRequest) {
  Rig r;
  GameObject& zone = r.box("Zone", {0, 0, 3}, {1, 1, 1}, false);
  zone.getComponent<Collider>()->setIsTrigger(true);
  r.box("Wall", {0, 0, 6}, {1, 1, 1}, false);
  RaycastHit hit;
  ASSERT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Zone");
  ASSERT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, kAllLayers, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
  r.phys.setQueriesHitTriggers(false);
  ASSERT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
  ASSERT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, kAllLayers, QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider->gameObject().name(), "Zone");
  std::vector<Collider*> found;
  EXPECT_EQ(r.phys.overlapSphere({0, 0, 3}, 0.1f, found), 0);
  EXPECT_EQ(r.phys.overlapSphere({0, 0, 3}, 0.1f, found, kAllLayers, QueryTriggerInteraction::Collide), 1);
}

TEST(Queries, RayStartingInsideAColliderDoesNotReportIt) {
  Rig r;
  GameObject& gun = r.box("Gun", {0, 0, 0}, {0.2f, 0.2f, 1}, true);
  (void)gun;
  GameObject& wall = r.box("Wall", {0, 0, 10}, {4, 4, 1}, false);
  RaycastHit hit;
  ASSERT_TRUE(r.phys.raycast({0, 0, 0.3f}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, wall.getComponent<Collider>());
  EXPECT_NEAR(hit.distance, 9.2f, 1e-3f);
}

TEST(Queries, CompoundChildrenAreHitAndFilteredOneByOne) {
  Rig r;
  GameObject& root = r.world.scene().createObject("Root");
  auto& rb = root.addComponent<Rigidbody>();
  rb.setUseGravity(false);
  GameObject& a = r.world.scene().createObject("A", &root.transform());
  a.transform().setLocalPosition({0, 0, 3});
  a.addComponent<BoxCollider>();
  a.setLayer(4);
  GameObject& b = r.world.scene().createObject("B", &root.transform());
  b.transform().setLocalPosition({0, 0, 6});
  b.addComponent<BoxCollider>();
  r.step();
  RaycastHit hit;
  ASSERT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, kAllLayers));
  EXPECT_EQ(hit.collider->gameObject().name(), "A");
  EXPECT_EQ(hit.rigidbody, &rb);
  EXPECT_EQ(hit.transform(), &root.transform());
  ASSERT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, ~(1u << 4)));
  EXPECT_EQ(hit.collider->gameObject().name(), "B");
  std::vector<RaycastHit> all;
  EXPECT_EQ(r.phys.raycastAll({0, 0, 0}, {0, 0, 1}, all, 100, kAllLayers), 2);
  EXPECT_LT(all[0].distance, all[1].distance);
  std::vector<Collider*> found;
  EXPECT_EQ(r.phys.overlapSphere({0, 0, 4.5f}, 1.2f, found), 2);
  EXPECT_EQ(r.phys.overlapSphere({0, 0, 4.5f}, 1.2f, found, 1u << 4), 1);
}

TEST(Queries, SphereCastAndMaxDistance) {
  Rig r;
  r.box("Wall", {0.6f, 0, 5}, {1, 1, 1}, false);
  RaycastHit hit;
  EXPECT_FALSE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit));  // the thin ray passes beside it
  ASSERT_TRUE(r.phys.sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, hit));
  // The sphere meets the wall's near edge at x = 0.1: 4.5 - sqrt(0.3^2 - 0.1^2) = 4.217.
  EXPECT_NEAR(hit.distance, 4.217f, 0.03f);
  EXPECT_FALSE(r.phys.sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, hit, 4.0f));
  EXPECT_FALSE(r.phys.raycast({0.6f, 0, 0}, {0, 0, 1}, hit, 4.4f));
  EXPECT_TRUE(r.phys.raycast({0.6f, 0, 0}, {0, 0, 1}, hit, 4.6f));
}

TEST(Queries, SeeTeleportedAndNewCollidersAtOnce) {
  Rig r;
  GameObject& t = r.box("T", {0, 0, 5}, {1, 1, 1}, true);
  t.getComponent<Rigidbody>()->setUseGravity(false);
  r.step();
  t.transform().setPosition({0, 10, 5});
  EXPECT_FALSE(r.phys.raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_TRUE(r.phys.raycast({0, 10, 0}, {0, 0, 1}));
  r.box("New", {0, 0, 8}, {1, 1, 1}, false);
  EXPECT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}));
}

TEST(Colliders, ClosestPointBoundsAndShape) {
  Rig r;
  GameObject& g = r.world.scene().createObject("C");
  g.transform().setPosition({1, 2, 3});
  g.transform().setLocalScale({2, 2, 2});
  auto& cap = g.addComponent<CapsuleCollider>();
  cap.setRadius(0.25f);
  cap.setHeight(2);
  cap.setDirection(0);
  const ColliderShape s = cap.worldShape();
  EXPECT_NEAR(s.radius, 0.5f, 1e-6f);
  EXPECT_NEAR(s.height, 4.0f, 1e-6f);
  const Bounds b = cap.bounds();
  EXPECT_NEAR(b.extents.x, 2.0f, 1e-5f);
  EXPECT_NEAR(b.extents.y, 0.5f, 1e-5f);
  const Vec3 p = cap.closestPoint({1, 10, 3});
  EXPECT_NEAR(p.y, 2.5f, 1e-5f);
  const Vec3 inside{1.5f, 2, 3};
  EXPECT_EQ(cap.closestPoint(inside), inside);
  GameObject& m = r.world.scene().createObject("M");
  auto& mesh = m.addComponent<MeshCollider>();
  mesh.setVertices({{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}});
  EXPECT_NEAR(mesh.closestPoint({0, 5, 0}).y, 1.0f, 1e-3f);
  RaycastHit hit;
  ASSERT_TRUE(r.phys.raycast({0, 0, -5}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.0f, 0.03f);
}

}  // namespace
