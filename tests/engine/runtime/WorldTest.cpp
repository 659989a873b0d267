// World: the frame order, physics steps per frame, Time inside steps, lifecycle timing and
// deferred / delayed destruction.
#include "engine/runtime/World.h"
#include "tests/engine/scene/Probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using zovtest::Probe;
using zovtest::StepOnly;
using zovtest::trace;
using Trace = std::vector<std::string>;

namespace {

// Drives a World one frame(dt) at a time and compares the callback order, the number of physics
// steps and the moment of destruction with results worked out by hand. Systems, probes, routines
// and delayed calls all append to one shared trace(), so a single list shows how they interleave.
// The fixture empties that list and sets a 0.02 s step before each test. Tests that compare whole
// lists clear it again after their setup, because creating components leaves entries too.
class RecordingSystem : public WorldSystem {
 public:
  void beginFrame(float) override { trace().push_back("sys:begin"); }
  void beforePhysicsStep(float) override { trace().push_back("sys:beforeStep"); }
  void physicsStep(float) override { trace().push_back("sys:step"); }
  void animate(float) override { trace().push_back("sys:animate"); }
  void endFrame() override { trace().push_back("sys:end"); }
};

// The tag is taken by value because a coroutine copies its parameters into its frame. A reference
// to the caller's temporary string would dangle once the routine suspends.
Routine recordNextFrame(std::string tag) {
  co_await nextFrame();
  trace().push_back(tag);
}
// Resumes inside the step, after the systems' physicsStep and before the frame's updates.
Routine recordNextStep(std::string tag) {
  co_await nextPhysicsStep();
  trace().push_back(tag);
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace().clear();
    world.time().setFixedDeltaTime(0.02f);
  }
  World world;
};

TEST_F(WorldTest, FrameOrder) {
  world.addSystem<RecordingSystem>();
  GameObject& a = world.scene().createObject("A");
  Probe& p = a.addComponent<Probe>("p");
  GameObject& d = world.scene().createObject("D");
  Probe& dp = d.addComponent<Probe>("d");
  // D asks for its own destruction in its last per-frame callback. The request is deferred, so its
  // disable and destroy entries come after the delayed call and the routine.
  dp.atAfter = [&](Probe& self) { self.scene().destroy(&self.gameObject()); };
  world.startRoutine(p, recordNextStep("routine:step"));
  world.startRoutine(p, recordNextFrame("routine:frame"));
  world.invoke(&p, 0.0f, [] { trace().push_back("call"); });
  trace().clear();

  world.frame(0.02f);  // exactly one step
  // Both first updates run before either step callback, so no component is stepped while another
  // still waits for its first update.
  EXPECT_EQ(trace(), (Trace{"sys:begin",
                            "sys:beforeStep", "p:first value=0", "d:first value=0", "p:step", "d:step", "sys:step",
                            "routine:step",
                            "p:update", "d:update",
                            "sys:animate",
                            "p:after", "d:after",
                            "call", "routine:frame",
                            "d:disable", "d:destroy",
                            "sys:end"}));
  trace().clear();
  world.frame(0.0f);  // no step
  // The first updates do not repeat, D is gone, and animation still runs without a step.
  EXPECT_EQ(trace(), (Trace{"sys:begin", "p:update", "sys:animate", "p:after", "sys:end"}));
}

TEST_F(WorldTest, PhysicsStepsPerFrame) {
  struct Case {
    const char* what;
    float step;
    int maxSteps;
    float timeScale;
    std::vector<float> frames;
    std::vector<int> steps;
  };
  // Time left over from one frame counts towards the next. With 0.05 s frames and a 0.02 s step,
  // the first frame runs 2 steps and leaves 0.01, so the second has 0.06 and runs 3. The 200 equal
  // frames are there to expose rounding drift, which would show up as a frame with 0 or 2 steps.
  const std::vector<Case> cases = {
      {"equal frame and step", 1.0f / 90, 8, 1, std::vector<float>(200, 1.0f / 90), std::vector<int>(200, 1)},
      {"2.5 steps per frame", 0.02f, 8, 1, {0.05f, 0.05f, 0.05f, 0.05f}, {2, 3, 2, 3}},
      {"1.5 steps per frame", 1.0f / 90, 8, 1, {1.0f / 60, 1.0f / 60, 1.0f / 60, 1.0f / 60}, {1, 2, 1, 2}},
      {"half a step per frame", 0.02f, 8, 1, {0.01f, 0.01f, 0.01f, 0.01f}, {0, 1, 0, 1}},
      {"time scale 0.5", 0.02f, 8, 0.5f, {0.04f, 0.04f, 0.02f, 0.02f}, {1, 1, 0, 1}},
      {"paused", 0.02f, 8, 0, {0.1f, 0.1f}, {0, 0}},
      // A 0.2 s hitch needs 10 steps; 3 run and the backlog is dropped, not carried.
      {"catch-up cap", 0.02f, 3, 1, {0.2f, 0.02f, 0.02f}, {3, 1, 1}},
      // Scaled frame time is capped at maximumDeltaTime (1/3 s) first: 16 steps, capped at 8.
      {"long frame", 0.02f, 8, 1, {1.0f, 0.02f}, {8, 1}},
      {"long frame, high cap", 0.02f, 100, 1, {1.0f, 0.02f}, {16, 1}},
  };
  for (const Case& c : cases) {
    // A fresh World for each case keeps one case's leftover time out of the next.
    World w;
    w.time().setFixedDeltaTime(c.step);
    w.time().setMaxStepsPerFrame(c.maxSteps);
    w.time().setTimeScale(c.timeScale);
    std::vector<int> got;
    for (float dt : c.frames) {
      w.frame(dt);
      got.push_back(w.time().stepsThisFrame());
    }
    EXPECT_EQ(got, c.steps) << c.what;
  }
}

TEST_F(WorldTest, StepLengthChangesTakeEffectFromTheNextStep) {
  std::vector<float> stepLengths;
  GameObject& g = world.scene().createObject("G");
  Probe& p = g.addComponent<Probe>("p");
  p.atStep = [&](Probe& self) { stepLengths.push_back(self.world().time().deltaTime()); };
  std::vector<int> steps;
  for (int f = 0; f < 6; ++f) {
    if (f == 2) world.time().setFixedDeltaTime(0.01f);  // between frames
    world.frame(0.02f);
    steps.push_back(world.time().stepsThisFrame());
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 1, 2, 2, 2, 2}));
  // Changed from inside a step: the rest of this frame's steps use the new length.
  p.atStep = [&](Probe& self) {
    stepLengths.push_back(self.world().time().deltaTime());
    self.world().time().setFixedDeltaTime(0.005f);
  };
  // The frame has 0.02 s to spend: the first step takes 0.01, its callback shortens the step, and
  // the remaining 0.01 holds two steps of 0.005.
  world.frame(0.02f);
  EXPECT_EQ(world.time().stepsThisFrame(), 3);  // 0.01, then 0.005 twice
  // Two frames of one step, four frames of two, then the last three. Index 10 is therefore the
  // last step at 0.01 and index 11 the first at 0.005.
  ASSERT_EQ(stepLengths.size(), 1u + 1u + 8u + 3u);
  EXPECT_FLOAT_EQ(stepLengths[0], 0.02f);
  EXPECT_FLOAT_EQ(stepLengths[2], 0.01f);
  EXPECT_FLOAT_EQ(stepLengths[10], 0.01f);
  EXPECT_FLOAT_EQ(stepLengths[11], 0.005f);
  // Nonsense lengths are refused.
  world.time().setFixedDeltaTime(0.0f);
  world.time().setFixedDeltaTime(-1.0f);
  EXPECT_FLOAT_EQ(world.time().fixedDeltaTime(), 0.005f);
}

TEST_F(WorldTest, TimeInsideAStepIsTheStep) {
  world.time().setTimeScale(0.5f);
  // Values are copied inside the callbacks, since Time changes during a frame and reading it
  // afterwards would show only the final state.
  struct Seen {
    float dt;
    double t;
    bool inStep;
  };
  std::vector<Seen> inStep, inUpdate;
  GameObject& g = world.scene().createObject("G");
  Probe& p = g.addComponent<Probe>("p");
  p.atStep = [&](Probe& self) {
    const Time& t = self.world().time();
    inStep.push_back({t.deltaTime(), t.time(), t.inPhysicsStep()});
  };
  p.atUpdate = [&](Probe& self) {
    const Time& t = self.world().time();
    inUpdate.push_back({t.deltaTime(), t.time(), t.inPhysicsStep()});
  };
  world.frame(0.1f);  // scaled 0.05: two steps of 0.02
  ASSERT_EQ(inStep.size(), 2u);
  EXPECT_FLOAT_EQ(inStep[0].dt, 0.02f);
  // Inside a step, time() is the end of that step, not the frame's 0.05. The 0.01 left over runs
  // no step in this frame.
  EXPECT_NEAR(inStep[0].t, 0.02, 1e-6);
  EXPECT_NEAR(inStep[1].t, 0.04, 1e-6);
  EXPECT_TRUE(inStep[0].inStep);
  ASSERT_EQ(inUpdate.size(), 1u);
  EXPECT_FLOAT_EQ(inUpdate[0].dt, 0.05f);
  EXPECT_NEAR(inUpdate[0].t, 0.05, 1e-6);
  EXPECT_FALSE(inUpdate[0].inStep);
  EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime(), 0.1f);
  EXPECT_NEAR(world.time().realtimeSinceStartup(), 0.1, 1e-6);
  EXPECT_EQ(world.time().frameCount(), 1u);
  EXPECT_EQ(world.time().physicsStepCount(), 2u);
  // Negative or NaN frame times count as zero.
  world.frame(-1.0f);
  // NaN compares false with everything, so a test for negative values alone would let it through
  // and spoil the running total.
  world.frame(std::nanf(""));
  EXPECT_NEAR(world.time().realtimeSinceStartup(), 0.1, 1e-6);
  world.time().setTimeScale(-2.0f);
  EXPECT_EQ(world.time().timeScale(), 0.0f);
}

TEST_F(WorldTest, FirstUpdateBeforeTheFirstStepAndFrameCall) {
  world.time().setFixedDeltaTime(0.01f);
  GameObject& g = world.scene().createObject("G");
  Probe& spawner = g.addComponent<Probe>("s");
  int stepNo = 0, spawned = 0;
  spawner.atStep = [&](Probe&) {
    // Only the first step after stepNo is reset spawns a clone, while spawned keeps counting,
    // giving c1 and then c2. The value is set after addComponent has already run create and
    // enable, so seeing 11 in the first update proves that this update is held back until the
    // spawning code is done.
    if (++stepNo == 1)
      world.scene().createObject("Clone").addComponent<Probe>("c" + std::to_string(++spawned)).value = 11;
  };
  trace().clear();
  world.frame(0.02f);  // two steps: the component spawned in the first starts at the second
  EXPECT_EQ(trace(), (Trace{"s:first value=0", "s:step", "c1:create", "c1:enable",
                            "c1:first value=11", "s:step", "c1:step",
                            "s:update", "c1:update", "s:after", "c1:after"}));
  // Spawned in the last step of a frame: first update at the frame's update, before its
  // first per-frame call.
  stepNo = 0;
  // One step per frame now, so c2 appears in the frame's last step and gets no step of its own
  // before its first update.
  world.time().setFixedDeltaTime(0.02f);
  trace().clear();
  world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"s:step", "c2:create", "c2:enable", "c1:step",
                            "c2:first value=11",
                            "s:update", "c1:update", "c2:update", "s:after", "c1:after", "c2:after"}));
}

TEST_F(WorldTest, DeferredDestroyCompletesBeforeTheNextFramesPhysicsStep) {
  world.addSystem<RecordingSystem>();
  GameObject& g = world.scene().createObject("Crate");
  Probe& p = g.addComponent<Probe>("p");
  GameObject& watcher = world.scene().createObject("Watcher");
  Probe& w = watcher.addComponent<Probe>("w");
  Ref<GameObject> ref(g);
  bool foundAfterDestroy = false, foundInAfterAnimation = false;
  p.atUpdate = [&](Probe& self) {
    self.scene().destroy(&self.gameObject());
    // A deferred destroy leaves the object findable for the rest of the frame.
    foundAfterDestroy = self.scene().find("Crate") == &self.gameObject();
  };
  w.atAfter = [&](Probe& self) { foundInAfterAnimation = self.scene().find("Crate") != nullptr && bool(ref); };
  world.frame(0.02f);
  EXPECT_TRUE(foundAfterDestroy);
  EXPECT_TRUE(foundInAfterAnimation);
  EXPECT_FALSE(ref);
  // The teardown ran at the end of that frame, before its endFrame and the next frame's steps.
  const auto at = [&](const std::string& s) { return std::find(trace().begin(), trace().end(), s) - trace().begin(); };
  // A missing entry gives the list's size as its position, so this check also fails if p was never
  // destroyed.
  EXPECT_LT(at("p:destroy"), at("sys:end"));
  EXPECT_GT(at("p:destroy"), at("w:after"));
  trace().clear();
  world.frame(0.02f);
  // rfind with position 0 tests only the start of the string, so any entry from the destroyed
  // probe fails here.
  for (const std::string& s : trace()) EXPECT_EQ(s.rfind("p:", 0), std::string::npos) << s;
}

TEST_F(WorldTest, DelayedDestroyRunsOnScaledTime) {
  world.time().setTimeScale(0.5f);
  GameObject& g = world.scene().createObject("Timed");
  g.addComponent<Probe>("t");
  GameObject& now = world.scene().createObject("Now");
  Ref<GameObject> timed(g), zero(now);
  world.destroy(&g, 1.0f);    // 1 scaled second = 2 real seconds at scale 0.5
  world.destroy(&now, 0.0f);  // no delay: the end of this frame
  world.destroy(static_cast<GameObject*>(nullptr), 1.0f);
  world.frame(0.1f);
  EXPECT_FALSE(zero);
  int frames = 1;
  // The limit of 100 turns an object that is never destroyed into a failed count instead of an
  // endless loop.
  while (timed && frames < 100) {
    world.frame(0.1f);
    ++frames;
  }
  // Each frame adds 0.1 * 0.5 = 0.05 scaled seconds, so 1.0 is reached on frame 20, counting the
  // one run before the loop.
  EXPECT_EQ(frames, 20);
  // A delayed destroy of an object that is gone by then does nothing.
  GameObject& h = world.scene().createObject("H");
  world.destroy(&h, 0.2f);
  world.scene().destroyImmediate(&h);
  // Counted after the immediate destroy. The ten frames add 0.5 scaled seconds, well past the 0.2
  // delay, so the pending request does come due.
  const size_t before = world.scene().objectCount();
  for (int i = 0; i < 10; ++i) world.frame(0.1f);
  EXPECT_EQ(world.scene().objectCount(), before);
}

TEST_F(WorldTest, NoCallbacksAfterDisable) {
  GameObject& g = world.scene().createObject("G");
  Probe& p = g.addComponent<Probe>("p");
  g.addComponent<StepOnly>("s");
  world.frame(0.02f);
  g.setActive(false);
  // Cleared after the deactivation, so that only what the next five frames add is judged.
  trace().clear();
  for (int i = 0; i < 5; ++i) world.frame(0.02f);
  EXPECT_TRUE(trace().empty());
  // Disabled while its object is inactive, so reactivating the object must not wake p: only the
  // other component's step is recorded.
  p.setEnabled(false);
  g.setActive(true);
  world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"s:step"}));
}

}  // namespace
