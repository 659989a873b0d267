// The rig's steady-state steps allocate nothing: input sampling, pose writes, tracking, the
// hands' rules and the interactors' collider switching all run on fixed storage.
#include "tests/player/PlayerRigFixture.h"

#include "bench/support/AllocCounter.h"

#include <gtest/gtest.h>

// The global allocator is replaced (and counted) by zov_bench_alloc, linked into this test only.

using engine::TimelineFrame;
using zovtest::PlayerWorld;

TEST(RigAllocation, SteadyStateStepsAllocateNothing) {
  PlayerWorld w;
  w.timeline().addKey(0.0, [](TimelineFrame& f) { zovtest::restPose(f); });
  // Hands sweep back and forth for the whole run, grips squeezing and opening.
  for (int i = 1; i <= 20; ++i)
    w.timeline().addKey(0.25 * i, [i](TimelineFrame& f) {
      const float s = (i % 2) ? 1.0f : -1.0f;
      f.xr.hands[0].pose.position = {-0.25f - 0.1f * s, 1.1f, 0.3f + 0.1f * s};
      f.xr.hands[1].pose.position = {0.25f + 0.1f * s, 1.1f + 0.1f * s, 0.3f};
      f.xr.hands[0].grip = s > 0 ? 1.0f : 0.0f;
      f.xr.hands[1].trigger = s > 0 ? 0.5f : 0.0f;
    });
  ASSERT_NE(w.spawnRig(), nullptr);
  ZovInteractor& r = w.on<ZovInteractor>("RightHandPhysical");
  // Warm up: first updates, bodies built, contact caches sized, one grab and release.
  w.step(60);
  r.taken = true;
  w.step(10);
  r.taken = false;
  w.step(20);

  auto countSteps = [&](int steps) {
    const long before = static_cast<long>(zovbench::allocationCount());
    w.step(steps);
    return static_cast<long>(zovbench::allocationCount()) - before;
  };
  EXPECT_EQ(countSteps(90), 0) << "free hands, moving and squeezing";
  r.taken = true;
  const long atGrab = countSteps(1);
  EXPECT_EQ(countSteps(90), 0) << "while the interactor is taken (colliders kept off)";
  r.taken = false;
  const long atRelease = countSteps(1);
  EXPECT_EQ(countSteps(90), 0) << "after the release";
  // The switch itself rebuilds the hand body in the physics world; reported, not asserted.
  std::printf("allocations in the step of a grab: %ld, of a release: %ld\n", atGrab, atRelease);
}
