// The locomotion rig's steady-state steps allocate nothing: the ground ray, the ball's spin,
// turning, the piston anchor and the rig drift all run on fixed storage.
#include "tests/player/locomotion/LocomotionFixture.h"

#include "bench/support/AllocCounter.h"
#include "engine/assets/Instantiate.h"
#include "interaction/InteractionComponents.h"
#include "player/PhysicalHand.h"
#include "player/PlayerLayers.h"

#include <vector>

#include <gtest/gtest.h>

// The global allocator is replaced (and counted) by zov_bench_alloc, linked into this test only.

using engine::Quat;
using engine::XRState;
using locotest::LocoWorld;

TEST(LocomotionAllocation, WalkingTurningAndCrouchingAllocateNothing) {
  LocoWorld w;
  configurePlayerLayers(*w.physics);
  registerInteractionComponents(w.assets->registry());
  w.staticBox("Floor", {0, -0.05f, 0}, {60, 0.1f, 60});
  engine::GameObject* t = w.assets->templateObject("PlayerRig");
  ASSERT_NE(t, nullptr);
  engine::GameObject& rig = engine::instantiate(*t);
  PlayerController& pc = *rig.getComponent<PlayerController>();
  auto pose = [](XRState& s) {
    s.head = {{0, 1.7f, 0}, Quat::identity()};
    s.hands[0].pose = {{-0.25f, 1.1f, 0.2f}, Quat::identity()};
    s.hands[1].pose = {{0.25f, 1.1f, 0.2f}, Quat::identity()};
  };
  w.input(pose);
  w.step(60);  // warm up: first updates, bodies and joints built, contact caches sized

  auto countSteps = [&](int steps) {
    const long before = static_cast<long>(zovbench::allocationCount());
    w.step(steps);
    return static_cast<long>(zovbench::allocationCount()) - before;
  };
  struct Counts {
    long walking, crouchedSnap, smooth;
  };
  // Walking, then walking crouched with one snap held, then smooth turning while walking.
  auto run = [&] {
    Counts c{};
    pc.SetRotation(true);
    w.input([&](XRState& s) {
      s.hands[0].thumbstick = {0.3f, 1};
      s.hands[1].thumbstick = {0, 0};
      s.head.position = {0.2f, 1.7f, 0.1f};
    });
    w.step(5);
    c.walking = countSteps(90);
    w.input([&](XRState& s) { s.hands[1].thumbstick = {0.9f, -0.6f}; });
    w.step(5);
    c.crouchedSnap = countSteps(30);
    w.input([&](XRState& s) { s.hands[1].thumbstick = {0, 0}; });
    w.step(5);
    pc.SetRotation(false);
    w.input([&](XRState& s) { s.hands[1].thumbstick = {-1, 0}; });
    w.step(5);
    c.smooth = countSteps(90);
    return c;
  };
  // The hands lag in the turns and buzz; the scripted device records every pulse in a growing
  // list, which is the test device's cost, not the rig's: the hands' comfort rules stay off.
  std::vector<PhysicalHand*> hands;
  rig.getComponentsInChildren(hands);
  for (PhysicalHand* h : hands) h->setEnabled(false);
  run();  // warm-up of the whole sequence: timeline keys, contact caches
  const Counts c = run();
  EXPECT_EQ(c.walking, 0) << "walking";
  EXPECT_EQ(c.crouchedSnap, 0) << "walking crouched, one snap held";
  EXPECT_EQ(c.smooth, 0) << "smooth turning while walking";
  EXPECT_TRUE(pc.isGrounded);
}
