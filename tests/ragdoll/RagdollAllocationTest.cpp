// The active ragdoll's steady-state frames allocate nothing: standing pinned (trackers, grab
// checks, locks) and lying limp.
#include "bench/support/AllocCounter.h"
#include "tests/ragdoll/RagdollWorld.h"

#include <gtest/gtest.h>

// The global allocator is replaced (and counted) by zov_bench_alloc, linked into this test only.

using ragdolltest::RagdollWorld;

TEST(RagdollAllocation, SteadyFramesAllocateNothing) {
  RagdollWorld w({0, 0, 0}, false);  // the test room's own menu allocates per frame
  ASSERT_TRUE(w.rig);
  w.run(2.0);  // first updates, bodies built, contact caches sized
  auto countFrames = [&](int frames) {
    const long before = static_cast<long>(zovbench::allocationCount());
    w.step(frames);
    return static_cast<long>(zovbench::allocationCount()) - before;
  };
  EXPECT_EQ(countFrames(90), 0) << "standing pinned";

  w.rig->revive = false;
  w.shove({0, 0, 6}, 60);
  ASSERT_TRUE(w.runUntil([&] { return w.rig->state == ZovRagdoll::RagdollState::Unpinned; }, 0.5));
  w.run(4.0);  // down and at rest
  EXPECT_EQ(countFrames(90), 0) << "lying limp";
}
