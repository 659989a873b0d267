// Routines (C++20 coroutines owned by a component) and delayed calls.
#include "engine/runtime/World.h"
#include "tests/engine/scene/Probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using zovtest::trace;
using Trace = std::vector<std::string>;

namespace {

std::string frameTag(const World& w, const char* what) {
  return std::string(what) + "@" + std::to_string(w.time().frameCount());
}

// Counts its destruction: held as a local of a routine, it is destroyed with the routine's frame.
struct FrameGuard {
  int* freed;
  ~FrameGuard() { ++*freed; }
};

// A component whose routines record where they resume.
class Mover : public Component {
  ZOV_COMPONENT(Mover)
 public:
  Routine waitScaled(float s) {
    co_await waitSeconds(s);
    trace().push_back(frameTag(world(), "scaled"));
  }
  Routine waitReal(float s) {
    co_await waitRealSeconds(s);
    trace().push_back(frameTag(world(), "real"));
  }
  Routine sequence() {
    trace().push_back(frameTag(world(), "start"));
    co_await nextFrame();
    trace().push_back(frameTag(world(), "frame"));
    co_await nextPhysicsStep();
    trace().push_back(std::string("step") + (world().time().inPhysicsStep() ? " in step " : " outside ") +
                      std::to_string(world().time().physicsStepCount()));
    co_await waitSeconds(0.05f);
    trace().push_back(frameTag(world(), "waited"));
  }
  Routine forever() {
    for (;;) {
      trace().push_back(frameTag(world(), "tick"));
      co_await nextFrame();
    }
  }
  Routine disableSelfThenWait() {
    trace().push_back("disabling");
    setEnabled(false);
    co_await nextFrame();
    trace().push_back("ran after disabling its owner");
  }
  Routine destroySelfThenWait() {
    trace().push_back("destroying");
    Scene& s = scene();
    s.destroyImmediate(&gameObject());
    co_await nextFrame();
    trace().push_back("ran after destroying its owner");
  }
  // Suspended for good (or for s seconds) with a guard in its frame.
  Routine guarded(int& freed, float s) {
    FrameGuard guard{&freed};
    if (s > 0) co_await waitSeconds(s);
    for (;;) co_await nextFrame();
  }
  Routine finishesAtOnce() {
    trace().push_back("done");
    co_return;
  }
  Routine startsAnother() {
    co_await nextFrame();
    world().startRoutine(*this, sequence());
    co_await nextFrame();
    trace().push_back(frameTag(world(), "outer"));
  }
};

class Routines : public ::testing::Test {
 protected:
  void SetUp() override {
    trace().clear();
    world.time().setFixedDeltaTime(0.02f);
    mover = &world.scene().createObject("M").addComponent<Mover>();
  }
  World world;
  Mover* mover = nullptr;
};

TEST_F(Routines, ScaledAndRealWaitsUnderTimeScaleHalf) {
  world.time().setTimeScale(0.5f);
  world.startRoutine(*mover, mover->waitScaled(1.0f));  // 1 scaled s = 2 real s
  world.startRoutine(*mover, mover->waitReal(1.0f));
  world.startRoutine(*mover, mover->waitScaled(0.25f));  // 0.5 real s
  for (int i = 0; i < 25; ++i) world.frame(0.1f);
  EXPECT_EQ(trace(), (Trace{"scaled@5", "real@10", "scaled@20"}));
  EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, NextFrameAndNextPhysicsStep) {
  world.startRoutine(*mover, mover->sequence());  // runs at once to its first wait
  EXPECT_EQ(trace(), (Trace{"start@0"}));
  world.frame(0.02f);  // frame 1: resumes in the routine phase
  EXPECT_EQ(trace(), (Trace{"start@0", "frame@1"}));
  world.frame(0.0f);  // frame 2 has no step: still waiting
  EXPECT_EQ(trace().size(), 2u);
  world.frame(0.02f);  // frame 3, step 2: resumes inside the step
  EXPECT_EQ(trace().back(), "step in step 2");
  // The wait began inside step 2, at scaled time 0.04: due at 0.09, frame 6 (0.10).
  world.frame(0.02f);
  world.frame(0.02f);
  EXPECT_EQ(trace().size(), 3u);
  world.frame(0.02f);
  EXPECT_EQ(trace().back(), "waited@6");
}

TEST_F(Routines, StartedFromARoutineAndFinishingAtOnce) {
  EXPECT_EQ(world.startRoutine(*mover, mover->finishesAtOnce()), 0u);
  EXPECT_EQ(trace(), (Trace{"done"}));
  const auto id = world.startRoutine(*mover, mover->startsAnother());
  EXPECT_TRUE(world.routines().isRunning(id));
  world.frame(0.02f);  // starts the inner sequence, which runs to its first wait
  world.frame(0.02f);
  // Start order: the outer routine resumes before the one it started.
  EXPECT_EQ(trace(), (Trace{"done", "start@1", "outer@2", "frame@2"}));
}

TEST_F(Routines, StoppedWhenTheOwnerIsDisabled) {
  world.startRoutine(*mover, mover->forever());
  world.frame(0.02f);
  world.frame(0.02f);
  mover->setEnabled(false);
  world.frame(0.02f);
  mover->setEnabled(true);  // re-enabling does not bring the routine back
  world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"tick@0", "tick@1", "tick@2"}));
  EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, StoppedWhenTheObjectIsDeactivated) {
  world.startRoutine(*mover, mover->forever());
  world.frame(0.02f);
  mover->gameObject().setActive(false);
  mover->gameObject().setActive(true);
  world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"tick@0", "tick@1"}));
}

TEST_F(Routines, StoppedWhenTheOwnerIsDestroyed) {
  world.startRoutine(*mover, mover->forever());
  world.frame(0.02f);
  world.scene().destroy(&mover->gameObject());  // deferred: still ticks this frame
  world.frame(0.02f);
  world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"tick@0", "tick@1", "tick@2"}));
  EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, ARoutineThatDisablesItsOwnOwnerStops) {
  world.startRoutine(*mover, mover->disableSelfThenWait());
  EXPECT_EQ(world.routines().count(), 0u);
  for (int i = 0; i < 3; ++i) world.frame(0.02f);
  mover->setEnabled(true);
  world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"disabling"}));
}

TEST_F(Routines, ARoutineThatDestroysItsOwnOwnerStops) {
  Ref<Mover> ref(mover);
  world.startRoutine(*mover, mover->destroySelfThenWait());
  EXPECT_FALSE(ref);
  for (int i = 0; i < 3; ++i) world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"destroying"}));
  EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(Routines, StopByIdAndByOwner) {
  const auto a = world.startRoutine(*mover, mover->forever());
  Mover& other = world.scene().createObject("O").addComponent<Mover>();
  world.startRoutine(other, other.forever());
  EXPECT_EQ(world.routines().count(), 2u);
  world.stopRoutine(a);
  EXPECT_FALSE(world.routines().isRunning(a));
  world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"tick@0", "tick@0", "tick@1"}));
  world.stopRoutines(other);
  world.frame(0.02f);
  EXPECT_EQ(trace().size(), 3u);
  world.stopRoutine(12345);  // unknown: ignored
}

TEST_F(Routines, RoutinesStillWaitingWhenTheWorldEndsAreFreed) {
  // Each frame is destroyed exactly once: the guards count it, the sanitizer build checks that
  // nothing leaks or is used after it is freed.
  int freed = 0;
  auto w = std::make_unique<World>();
  Mover& m = w->scene().createObject("M").addComponent<Mover>();
  w->startRoutine(m, m.forever());
  w->startRoutine(m, m.waitScaled(100));
  w->startRoutine(m, m.guarded(freed, 0));
  w->startRoutine(m, m.guarded(freed, 100));
  w->frame(0.02f);
  EXPECT_EQ(freed, 0) << "still waiting";
  w.reset();
  EXPECT_EQ(freed, 2);
}

// ---- delayed calls ----

TEST_F(Routines, DelayedCallsOnScaledAndRealTime) {
  world.time().setTimeScale(0.5f);
  world.invoke(mover, 0.5f, [&] { trace().push_back(frameTag(world, "scaled 0.5")); });          // 1 real s
  world.invoke(mover, 0.5f, [&] { trace().push_back(frameTag(world, "real 0.5")); }, true);     // 0.5 real s
  world.invoke(nullptr, 0.0f, [&] { trace().push_back(frameTag(world, "now")); });
  for (int i = 0; i < 12; ++i) world.frame(0.1f);
  EXPECT_EQ(trace(), (Trace{"now@1", "real 0.5@5", "scaled 0.5@10"}));
}

TEST_F(Routines, DelayedCallsRunInDueOrderThenStartOrderAndOnce) {
  world.invoke(mover, 0.03f, [] { trace().push_back("b"); });
  world.invoke(mover, 0.01f, [] { trace().push_back("a"); });
  world.invoke(mover, 0.03f, [] { trace().push_back("c"); });
  world.invoke(mover, 0.03f, [&] {
    trace().push_back("d");
    world.invoke(mover, 0.0f, [] { trace().push_back("added by d"); });  // waits for the next frame
  });
  world.frame(0.05f);
  EXPECT_EQ(trace(), (Trace{"a", "b", "c", "d"}));
  world.frame(0.05f);
  world.frame(0.05f);
  EXPECT_EQ(trace(), (Trace{"a", "b", "c", "d", "added by d"}));
}

TEST_F(Routines, DelayedCallsSurviveADisabledOwnerButNotADestroyedOne) {
  Mover& other = world.scene().createObject("O").addComponent<Mover>();
  world.invoke(mover, 0.01f, [] { trace().push_back("disabled owner"); });
  world.invoke(&other, 0.01f, [] { trace().push_back("destroyed owner"); });
  const auto cancelled = world.invoke(mover, 0.01f, [] { trace().push_back("cancelled"); });
  world.routines().cancelInvoke(cancelled);
  mover->setEnabled(false);
  world.scene().destroyImmediate(&other.gameObject());
  world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"disabled owner"}));
  // Deferred destruction of the owner in the same frame: the call is due before the flush, so
  // it still runs; a later one does not.
  Mover& third = world.scene().createObject("T").addComponent<Mover>();
  world.invoke(&third, 0.0f, [] { trace().push_back("before the flush"); });
  world.invoke(&third, 0.05f, [] { trace().push_back("after the flush"); });
  world.scene().destroy(&third.gameObject());
  for (int i = 0; i < 5; ++i) world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"disabled owner", "before the flush"}));
}

}  // namespace

namespace {
// Starts a copy of itself before its first wait, so each start nests inside the last.
class Recurser : public Component {
  ZOV_COMPONENT(Recurser)
 public:
  int bodies = 0;
  Routine again() {
    ++bodies;
    world().startRoutine(*this, again());
    co_await nextFrame();
  }
};
}  // namespace

TEST_F(Routines, ARoutineStartingItselfBeforeWaitingStopsAtTheDepthBound) {
  Recurser& r = world.scene().createObject("Loop").addComponent<Recurser>();
  world.startRoutine(r, r.again());
  EXPECT_EQ(r.bodies, RoutineScheduler::kMaxNestedStarts);
  EXPECT_EQ(world.log().count("Routine nested too deep: Loop.Recurser"), 1u);
  world.frame(0.02f);
  EXPECT_EQ(world.log().errorCount(), 1u) << "the started ones wait and finish quietly";
}
