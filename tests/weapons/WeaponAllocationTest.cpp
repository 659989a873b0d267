// A knife stuck in a body, sliding deeper and dragging its friction target: its frames allocate
// nothing.
#include "WeaponWorld.h"
#include "bench/support/AllocCounter.h"

// The global allocator is replaced (and counted) by zov_bench_alloc, linked into this test only.

namespace weapontest {
namespace {

TEST(WeaponAllocation, StuckKnifeAllocatesNothingPerFrame) {
  WeaponWorld w;
  w.box("Target", {0, 0, 0.7f}, {0.4f, 0.4f, 0.6f}, 2.0f, 8);
  Knife k = makeKnife(w, {0, 0, 0}, 1 << 8);
  k.body->setVelocity({0, 0, 1.5f});
  w.run(1.0);
  ASSERT_EQ(k.physics->connectedObjects.size(), 1u);
  const long before = static_cast<long>(zovbench::allocationCount());
  for (int i = 0; i < 90; ++i) {
    k.body->addForce(k.root->transform().forward() * 0.5f);  // sliding: the target is dragged
    w.step();
  }
  EXPECT_EQ(static_cast<long>(zovbench::allocationCount()) - before, 0);
  EXPECT_EQ(k.physics->connectedObjects.size(), 1u);
}

}  // namespace
}  // namespace weapontest
