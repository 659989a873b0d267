// Queries between steps allocate nothing once the world is warm: characters and hands cast
// rays, sweeps and overlap probes every step (a finger's checkSphere among them).
#include "PhysicsTestScene.h"

#include "bench/support/AllocCounter.h"

#include <gtest/gtest.h>

#include <vector>

// The global allocator is replaced (and counted) by zov_bench_alloc, linked into this test only.

using namespace engine;
using physics_test::Rig;

TEST(QueryAllocation, StepsWithQueriesAllocateNothing) {
  Rig r;
  r.floor();
  for (int i = 0; i < 12; ++i) {
    GameObject& g = r.box("Box", {static_cast<float>(i % 4) * 0.8f - 1.2f, 0.5f + static_cast<float>(i / 4), 0},
                          {0.5f, 0.5f, 0.5f});
    GameObject& sensor = r.world.scene().createObject("Sensor", &g.transform());
    auto& s = sensor.addComponent<SphereCollider>();
    s.setRadius(0.4f);
    s.setIsTrigger(true);
  }
  std::vector<Collider*> found;
  found.reserve(64);
  int hits = 0;
  const auto queries = [&](int step) {
    const float x = static_cast<float>(step % 7) * 0.3f - 1;
    RaycastHit hit;
    hits += r.phys.raycast({x, 5, 0}, {0, -1, 0}, hit) ? 1 : 0;
    hits += r.phys.sphereCast({x, 5, 0}, 0.2f, {0, -1, 0}, hit) ? 1 : 0;
    hits += r.phys.overlapSphere({x, 0.5f, 0}, 0.6f, found);
    hits += r.phys.checkSphere({x, 0.05f, 0}, 0.1f) ? 1 : 0;  // touches the floor
  };
  for (int s = 0; s < 30; ++s) {
    r.step();
    queries(s);
  }
  const uint64_t before = zovbench::allocationCount();
  for (int s = 30; s < 120; ++s) {
    r.step();
    queries(s);
  }
  EXPECT_EQ(zovbench::allocationCount() - before, 0u);
  EXPECT_GT(hits, 0);
}
