// Ray casts, sphere casts and overlaps: masks, triggers, start-inside rule, compound children.
#include "PhysicsTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;
using physics_test::Rig;

namespace {

// One table row: the target's layer, the mask handed to the query, and whether ray and overlap
// should both find the target.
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
  // The hit fields are checked only when a hit is expected; the box's near face is at 5 - 0.5 =
  // 4.5.
  if (c.hits) {
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.collider, target.getComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
  }
  std::vector<Collider*> found;
  // The sphere reaches z = 4.6, 0.1 m into the box, so only the mask can keep the count at zero.
  EXPECT_EQ(r.phys.overlapSphere({0, 0, 4}, 0.6f, found, c.mask) == 1, c.hits);
}

// Each mask bit stands for one layer. The rows cover a lone matching bit, all bits but the
// matching one, and an empty mask; layer 31 uses the top bit, where signed arithmetic would be a
// trap.
INSTANTIATE_TEST_SUITE_P(Table, RayMasks,
                         ::testing::Values(MaskCase{0, kAllLayers, true}, MaskCase{0, 1u, true}, MaskCase{0, 2u, false},
                                           MaskCase{7, 1u << 7, true}, MaskCase{7, ~(1u << 7), false},
                                           MaskCase{31, 1u << 31, true}, MaskCase{31, 0x7fffffffu, false},
                                           MaskCase{3, 0u, false}));

TEST(Queries, DefaultRayMaskSkipsIgnoreRaycastLayer) {
  Rig r;
  GameObject& t = r.box("T", {0, 0, 5}, {1, 1, 1}, false);
  t.setLayer(kIgnoreRaycastLayer);
  // With no mask argument the default applies and leaves this layer out; a caller who wants it has
  // to pass kAllLayers.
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
  // The zone is nearer, so reaching the wall behind it proves that the trigger was skipped for
  // this call.
  ASSERT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, kAllLayers, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
  // This changes only what calls without their own trigger setting do; the later calls that pass
  // Collide still find the zone.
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
  // The ray starts inside the gun, which spans z from -0.5 to 0.5, and leaves through its front
  // without reporting it. The wall's near face at 9.5 is then 9.5 - 0.3 = 9.2 m away.
  ASSERT_TRUE(r.phys.raycast({0, 0, 0.3f}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, wall.getComponent<Collider>());
  EXPECT_NEAR(hit.distance, 9.2f, 1e-3f);
}

TEST(Queries, CompoundChildrenAreHitAndFilteredOneByOne) {
  Rig r;
  // The root has a body but no collider of its own; the boxes on its two children form its shape.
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
  // The hit names the child's collider, but its body and transform are those of the root that
  // carries it.
  EXPECT_EQ(hit.rigidbody, &rb);
  EXPECT_EQ(hit.transform(), &root.transform());
  // Leaving out layer 4 removes A but not B, so the mask is tested per child and not once for the
  // whole body.
  ASSERT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, ~(1u << 4)));
  EXPECT_EQ(hit.collider->gameObject().name(), "B");
  std::vector<RaycastHit> all;
  EXPECT_EQ(r.phys.raycastAll({0, 0, 0}, {0, 0, 1}, all, 100, kAllLayers), 2);
  // The nearer hit comes first in the list.
  EXPECT_LT(all[0].distance, all[1].distance);
  std::vector<Collider*> found;
  // The sphere spans z from 3.3 to 5.7, reaching 0.2 m into A, which ends at 3.5, and 0.2 m into
  // B, which starts at 5.5.
  EXPECT_EQ(r.phys.overlapSphere({0, 0, 4.5f}, 1.2f, found), 2);
  EXPECT_EQ(r.phys.overlapSphere({0, 0, 4.5f}, 1.2f, found, 1u << 4), 1);
}

TEST(Queries, SphereCastAndMaxDistance) {
  Rig r;
  // The wall starts at x = 0.1, so a ray along x = 0 misses it by 0.1 m while a sphere of radius
  // 0.3 catches its edge.
  r.box("Wall", {0.6f, 0, 5}, {1, 1, 1}, false);
  RaycastHit hit;
  EXPECT_FALSE(r.phys.raycast({0, 0, 0}, {0, 0, 1}, hit));  // the thin ray passes beside it
  ASSERT_TRUE(r.phys.sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, hit));
  // The sphere meets the wall's near edge at x = 0.1: 4.5 - sqrt(0.3^2 - 0.1^2) = 4.217.
  EXPECT_NEAR(hit.distance, 4.217f, 0.03f);
  // The limit applies to the distance the sphere's centre travels, and 4.0 is short of the 4.217
  // needed.
  EXPECT_FALSE(r.phys.sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, hit, 4.0f));
  // The face is 4.5 m away, so 4.4 has to miss and 4.6 has to hit.
  EXPECT_FALSE(r.phys.raycast({0.6f, 0, 0}, {0, 0, 1}, hit, 4.4f));
  EXPECT_TRUE(r.phys.raycast({0.6f, 0, 0}, {0, 0, 1}, hit, 4.6f));
}

// A body moved by the game between steps takes its triggers along: queries that hit
// triggers find them at once where the body now is.
TEST(Queries, SeeTheTriggersOfATeleportedBody) {
  Rig r;
  GameObject& t = r.box("T", {0, 0, 5}, {1, 1, 1}, true);
  t.getComponent<Rigidbody>()->setUseGravity(false);
  GameObject& sensor = r.world.scene().createObject("Sensor", &t.transform());
  auto& s = sensor.addComponent<SphereCollider>();
  s.setRadius(1.5f);
  s.setIsTrigger(true);
  r.step(3);
  // The probe spans y from 1.1 to 1.3, above the box top at 0.5 but inside the sensor's 1.5 m
  // radius, so only the trigger can answer.
  EXPECT_TRUE(r.phys.checkSphere({0, 1.2f, 5}, 0.1f, kAllLayers, QueryTriggerInteraction::Collide));
  // No step follows this write, so the queries below have to pick up the new pose by themselves,
  // including that of the child sensor.
  t.transform().setPosition({0, 10, 5});
  EXPECT_FALSE(r.phys.checkSphere({0, 1.2f, 5}, 0.1f, kAllLayers, QueryTriggerInteraction::Collide));
  EXPECT_TRUE(r.phys.checkSphere({0, 11.2f, 5}, 0.1f, kAllLayers, QueryTriggerInteraction::Collide));
  std::vector<Collider*> found;
  r.phys.overlapSphere({0, 11.2f, 5}, 0.1f, found, kAllLayers, QueryTriggerInteraction::Collide);
  // The box now ends at y = 10.5, below the probe, so the sensor has to be the only entry.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(&found[0]->gameObject(), &sensor);
}

TEST(Queries, SeeTeleportedAndNewCollidersAtOnce) {
  Rig r;
  GameObject& t = r.box("T", {0, 0, 5}, {1, 1, 1}, true);
  t.getComponent<Rigidbody>()->setUseGravity(false);
  r.step();
  t.transform().setPosition({0, 10, 5});
  // Both ends of the move are checked: the old place has to be empty and the new one filled, with
  // no step between.
  EXPECT_FALSE(r.phys.raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_TRUE(r.phys.raycast({0, 10, 0}, {0, 0, 1}));
  // A collider made after the last step has to be visible to the very next ray as well.
  r.box("New", {0, 0, 8}, {1, 1, 1}, false);
  EXPECT_TRUE(r.phys.raycast({0, 0, 0}, {0, 0, 1}));
}

// A ball thrown at a wall bounces back within one step: Bullet's broadphase box still reaches
// where the ball was heading, not where it is. Every query finds the ball (and the trigger it
// carries) where the step left it, and nothing where it would have been.
TEST(Queries, FindABodyWhereTheStepLeftItNotWhereItsBoxIs) {
  Rig r;
  PhysicMaterial bouncy;
  bouncy.bounciness = 1;
  // Full bounciness on both surfaces lets the ball leave the wall with most of its speed, which
  // the checks after the loop depend on.
  bouncy.bounceCombine = PhysicMaterialCombine::Maximum;
  GameObject& wall = r.box("Wall", {3, 0, 0}, {1, 4, 4}, false);
  wall.getComponent<BoxCollider>()->setMaterial(bouncy);
  GameObject& ball = r.world.scene().createObject("Ball");
  auto& sc = ball.addComponent<SphereCollider>();
  sc.setRadius(0.1f);
  sc.setMaterial(bouncy);
  auto& rb = ball.addComponent<Rigidbody>();
  rb.setUseGravity(false);
  // At 40 m/s the ball covers 0.44 m per step, less than the wall's 1 m thickness, so discrete
  // detection still catches it.
  rb.setCollisionDetectionMode(CollisionDetectionMode::Discrete);
  GameObject& sensor = r.world.scene().createObject("Sensor", &ball.transform());
  auto& tc = sensor.addComponent<SphereCollider>();
  tc.setRadius(0.15f);
  tc.setIsTrigger(true);
  rb.setVelocity({40, 0, 0});
  ASSERT_TRUE(r.phys.raycast({3, 5, 0}, {0, -1, 0}));  // queries in use before the bounce
  int steps = 0;
  // The ball touches the wall after 2.4 m, about six steps; the cap of 60 ends the loop if it
  // never turns back.
  while (rb.velocity().x > 0 && steps < 60) {
    r.step();
    ++steps;
  }
  ASSERT_LT(rb.velocity().x, -10.0f) << "the ball bounced";
  const Vec3 at = ball.transform().position();
  // Two steps at the old speed, 2 * 40 / 90 = 0.89 m beyond where the ball now is.
  const Vec3 ahead = at + Vec3{2 * 40 * physics_test::kH, 0, 0};  // where it was heading
  RaycastHit hit;
  ASSERT_TRUE(r.phys.raycast(at + Vec3{0, 2, 0}, {0, -1, 0}, hit, 5));
  EXPECT_EQ(hit.rigidbody, &rb);
  ASSERT_TRUE(r.phys.sphereCast(at + Vec3{0, 2, 0}, 0.05f, {0, -1, 0}, hit, 5));
  EXPECT_EQ(hit.rigidbody, &rb);
  std::vector<Collider*> found;
  // A tiny sphere at the ball's centre lies wholly inside both shapes. Unlike a ray starting
  // inside, an overlap has to report them.
  r.phys.overlapSphere(at, 0.01f, found, kAllLayers, QueryTriggerInteraction::Collide);
  EXPECT_EQ(found.size(), 2u) << "the ball and its trigger";
  // The wall may stand at this spot, so a hit as such is no failure; only a hit on the ball's body
  // is.
  EXPECT_FALSE(r.phys.raycast(ahead + Vec3{0, 2, 0}, {0, -1, 0}, hit, 3) && hit.rigidbody == &rb);
}

// Overlaps that graze a collider: 5 mm into it counts, 5 mm short of it does not, on every side
// of a static box, a resting body and a trigger (the exact test at the current pose decides,
// whatever the broadphase box around it).
TEST(Queries, OverlapsGrazingAColliderCountOnlyWhenTheyMeetIt) {
  struct Case {
    const char* what;
    bool body, trigger;
    Vec3 outward;  // unit normal of the grazed face
  };
  const Case cases[] = {
      {"static box, top", false, false, {0, 1, 0}},
      {"static box, side", false, false, {1, 0, 0}},
      {"body, underside", true, false, {0, -1, 0}},
      {"body, side", true, false, {0, 0, -1}},
      {"trigger, side", false, true, {-1, 0, 0}},
  };
  constexpr float kR = 0.25f, kGap = 0.005f;
  for (const Case& c : cases) {
    // A negative gap pushes the probe into the face and a positive one leaves it short, so each
    // row is tested from both sides of contact.
    for (const float gap : {-kGap, kGap}) {
      Rig r;
      GameObject& g = r.box("Box", {0, 2, 0}, {1, 1, 1}, c.body);
      if (c.body) g.getComponent<Rigidbody>()->setUseGravity(false);
      if (c.trigger) g.getComponent<BoxCollider>()->setIsTrigger(true);
      std::vector<Collider*> found;
      r.phys.overlapSphere({0, -5, 0}, 0.1f, found);  // queries in use before the step
      r.step();
      // Half the box, the probe's radius and the gap: the centre is 0.745 or 0.755 m from the
      // box's centre, with contact at 0.75. This holds because the box is not rotated and outward
      // is a face normal.
      const Vec3 centre = g.transform().position() + c.outward * (0.5f + kR + gap);
      const int n = r.phys.overlapSphere(centre, kR, found, kAllLayers, QueryTriggerInteraction::Collide);
      EXPECT_EQ(n, gap < 0 ? 1 : 0) << c.what << ", gap " << gap;
      // checkSphere has to agree with overlapSphere on the same probe.
      EXPECT_EQ(r.phys.checkSphere(centre, kR, kAllLayers, QueryTriggerInteraction::Collide), gap < 0)
          << c.what << ", gap " << gap;
    }
  }
}

// A query changes nothing in the simulation: the same scene stepped with and without queries
// between the steps ends bit for bit in the same poses.
TEST(Queries, DoNotChangeTheSimulation) {
  const auto run = [](bool query) {
    Rig r;
    r.floor();
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 24; ++i) {
      GameObject& g = r.box("Box", {static_cast<float>(i % 4) * 0.7f - 1, 1 + static_cast<float>(i / 4) * 0.8f,
                                    static_cast<float>(i % 3) * 0.3f},
                            {0.5f, 0.5f, 0.5f});
      // Tilted boxes tumble and collide in the pile, where even a tiny disturbance tends to grow
      // into different final positions.
      g.transform().setRotation(Quat::euler(static_cast<float>(i) * 17, static_cast<float>(i) * 29, 0));
      bodies.push_back(g.getComponent<Rigidbody>());
    }
    std::vector<Collider*> found;
    for (int s = 0; s < 240; ++s) {
      r.step();
      // Building and stepping are the same for both runs; the queries below are the only
      // difference.
      if (!query) continue;
      // Moves the queries around the pile from step to step. Their results are dropped, since only
      // their side effects matter here.
      const float a = static_cast<float>(s) * 0.37f;
      r.phys.raycast({std::cos(a), 6, std::sin(a)}, {0, -1, 0});
      RaycastHit hit;
      r.phys.sphereCast({std::sin(a), 6, std::cos(a)}, 0.2f, {0, -1, 0}, hit);
      r.phys.overlapSphere({std::cos(a) * 0.5f, 0.5f, 0}, 0.6f, found);
    }
    std::vector<Vec3> poses;
    for (const Rigidbody* b : bodies) poses.push_back(b->transform().position());
    return poses;
  };
  const std::vector<Vec3> plain = run(false), queried = run(true);
  ASSERT_EQ(plain.size(), queried.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    // Compared exactly: a tolerance could hide a small change that a query had caused.
    EXPECT_EQ(plain[i].x, queried[i].x) << i;
    EXPECT_EQ(plain[i].y, queried[i].y) << i;
    EXPECT_EQ(plain[i].z, queried[i].z) << i;
  }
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
  // The scale of 2 doubles both sizes: radius 0.25 becomes 0.5 and height 2 becomes 4. The height
  // includes the round ends, so the extent along x, the axis picked by direction 0, is 2.
  const ColliderShape s = cap.worldShape();
  EXPECT_NEAR(s.radius, 0.5f, 1e-6f);
  EXPECT_NEAR(s.height, 4.0f, 1e-6f);
  const Bounds b = cap.bounds();
  EXPECT_NEAR(b.extents.x, 2.0f, 1e-5f);
  EXPECT_NEAR(b.extents.y, 0.5f, 1e-5f);
  // The point is straight above the capsule's middle, so the nearest surface point is at 2 + 0.5 =
  // 2.5.
  const Vec3 p = cap.closestPoint({1, 10, 3});
  EXPECT_NEAR(p.y, 2.5f, 1e-5f);
  const Vec3 inside{1.5f, 2, 3};
  // A point already inside comes back unchanged, not moved out to the surface.
  EXPECT_EQ(cap.closestPoint(inside), inside);
  GameObject& m = r.world.scene().createObject("M");
  auto& mesh = m.addComponent<MeshCollider>();
  // Only the eight corners of a 2 m cube are given, no triangles, so the checks below rely on a
  // solid shape being formed from the points.
  mesh.setVertices({{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}});
  EXPECT_NEAR(mesh.closestPoint({0, 5, 0}).y, 1.0f, 1e-3f);
  RaycastHit hit;
  ASSERT_TRUE(r.phys.raycast({0, 0, -5}, {0, 0, 1}, hit));
  // The cube's near face is at z = -1, 4 m from the start; the capsule, at y from 1.5 to 2.5, is
  // clear of this ray.
  EXPECT_NEAR(hit.distance, 4.0f, 0.03f);
}

}  // namespace
