// The headset backend end to end through the system's OpenXR loader, against the test runtime
// (tests/engine/xr/runtime) that the loader finds through XR_RUNTIME_JSON: instance and session,
// the bindings suggested per controller profile and the values they carry, a scripted controller
// path reaching the player rig's hands, haptic pulses reaching the runtime, the session stopping
// when the headset comes off and starting again, and a lost-tracking interval.
#include "engine/xr/OpenXRDevice.h"
#include "player/ControllerDevice.h"
#include "tests/engine/xr/runtime/TestXRRuntime.h"
#include "tests/player/PlayerRigFixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace engine;

namespace {

// The runtime's control functions, from the same library the loader opens.
struct Runtime {
  void* lib = nullptr;
  decltype(&zovtest_xr_reset) reset = nullptr;
  decltype(&zovtest_xr_set_hand) setHand = nullptr;
  decltype(&zovtest_xr_set_profile) setProfile = nullptr;
  decltype(&zovtest_xr_set_worn) setWorn = nullptr;
  decltype(&zovtest_xr_suggested) suggested = nullptr;
  decltype(&zovtest_xr_stats) statsOf = nullptr;

  Runtime() {
    lib = dlopen(ZOV_TEST_XR_RUNTIME_LIB, RTLD_NOW);
    if (!lib) return;
    reset = reinterpret_cast<decltype(reset)>(dlsym(lib, "zovtest_xr_reset"));
    setHand = reinterpret_cast<decltype(setHand)>(dlsym(lib, "zovtest_xr_set_hand"));
    setProfile = reinterpret_cast<decltype(setProfile)>(dlsym(lib, "zovtest_xr_set_profile"));
    setWorn = reinterpret_cast<decltype(setWorn)>(dlsym(lib, "zovtest_xr_set_worn"));
    suggested = reinterpret_cast<decltype(suggested)>(dlsym(lib, "zovtest_xr_suggested"));
    statsOf = reinterpret_cast<decltype(statsOf)>(dlsym(lib, "zovtest_xr_stats"));
  }
  ZovTestXRStats stats() const {
    ZovTestXRStats s{};
    statsOf(&s);
    return s;
  }
  ZovTestXRHand hand(float x, float y, float z) const {
    ZovTestXRHand h{};
    h.from[0] = h.to[0] = x;
    h.from[1] = h.to[1] = y;
    h.from[2] = h.to[2] = z;
    h.rot[3] = 1;
    h.active = h.poseValid = 1;
    return h;
  }
};

Runtime& runtime() {
  static Runtime r;  // opened once: the loader keeps its own handle to the same library
  return r;
}

class OpenXRTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(runtime().lib, nullptr) << dlerror();
    ASSERT_TRUE(runtime().reset && runtime().statsOf && runtime().suggested);
    setenv("XR_RUNTIME_JSON", ZOV_TEST_XR_RUNTIME_JSON, 1);
    runtime().reset();
  }
  std::unique_ptr<OpenXRDevice> open() {
    std::string error;
    auto d = OpenXRDevice::create(OpenXRGraphics{}, error);
    EXPECT_TRUE(d) << error;
    return d;
  }
  // One viewer frame: the device is sampled, then a frame is drawn and submitted.
  static int frame(OpenXRDevice& d) {
    d.update(0.0);
    return d.renderFrame([](int, const OpenXREye&) {});
  }
};

}  // namespace

TEST_F(OpenXRTest, WithoutARuntimeCreationSaysWhatIsMissing) {
  setenv("XR_RUNTIME_JSON", "/nonexistent/zov_no_runtime.json", 1);
  std::string error;
  EXPECT_EQ(OpenXRDevice::create(OpenXRGraphics{}, error), nullptr);
  EXPECT_NE(error.find("no OpenXR runtime"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

TEST_F(OpenXRTest, SessionStartsFocusedAndSubmitsStereoFrames) {
  auto d = open();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->phase(), XRSessionPhase::Idle);
  for (int i = 0; i < 3; ++i) frame(*d);
  EXPECT_TRUE(d->focused()) << sessionPhaseName(d->phase());
  EXPECT_EQ(frame(*d), 2) << "both eyes drawn";
  const ZovTestXRStats s = runtime().stats();
  EXPECT_EQ(s.sessionsBegun, 1);
  EXPECT_EQ(s.layersLastFrame, 1) << "one projection layer";
  EXPECT_EQ(s.imagesReleased % 2, 0);
  EXPECT_GT(d->eyeWidth(), 0);
  const XRState& st = d->state();
  EXPECT_TRUE(st.headPoseValid);
  EXPECT_NEAR(st.head.position.y, 1.7f, 1e-5f) << "the head 1.7 m above the floor space";
  EXPECT_NEAR(st.hand(XRHand::Right).pose.position.x, 0.25f, 1e-5f);
}

// Each profile gets its bindings; with the runtime's controllers of that profile, the values
// reach the game's controller state through them (what a profile lacks reads neutral).
TEST_F(OpenXRTest, BindingsPerProfileCarryTheControllerValues) {
  struct Case {
    const char* profile;
    const char* boundPath;  // one path each profile must have suggested
    float trigger, grip;    // read with the runtime's trigger 0.8, squeeze 0.6
    bool primary, menu;     // with A/X and menu pressed
    bool stick;             // the thumbstick (or trackpad) reads
  };
  const Case cases[] = {
      {"/interaction_profiles/khr/simple_controller", "/user/hand/right/input/select/click", 1.0f, 0.0f, false, true, false},
      {"/interaction_profiles/oculus/touch_controller", "/user/hand/left/input/x/click", 0.8f, 0.6f, true, false, true},
      {"/interaction_profiles/valve/index_controller", "/user/hand/right/input/a/click", 0.8f, 0.6f, true, false, true},
      {"/interaction_profiles/htc/vive_controller", "/user/hand/right/input/trackpad", 0.8f, 1.0f, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    runtime().reset();
    runtime().setProfile(c.profile);
    ZovTestXRHand h = runtime().hand(0.3f, 1.2f, 0.4f);
    h.trigger = 0.8f;
    h.squeeze = 0.6f;
    h.buttonA = h.menu = 1;
    h.stick[0] = 0.5f;
    runtime().setHand(1, &h);
    auto d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(runtime().suggested(c.profile, c.boundPath), 1);
    EXPECT_EQ(runtime().suggested(c.profile, "/user/hand/left/output/haptic"), 1);
    for (int i = 0; i < 4; ++i) frame(*d);
    const XRControllerState& r = d->state().hand(XRHand::Right);
    EXPECT_EQ(d->interactionProfile(XRHand::Right), c.profile);
    EXPECT_TRUE(r.connected);
    EXPECT_FLOAT_EQ(r.trigger, c.trigger);
    EXPECT_FLOAT_EQ(r.grip, c.grip);
    EXPECT_EQ(r.primaryButton, c.primary);
    EXPECT_EQ(r.menuButton, c.menu);
    EXPECT_FLOAT_EQ(r.thumbstick.x, c.stick ? 0.5f : 0.0f);
  }
}

// The runtime walks the right controller along a path; the rig's right hand follows it in
// tracking space, holds while the pose is lost (the grip reads on), and a haptic pulse from the
// game reaches the runtime on that hand.
TEST_F(OpenXRTest, AScriptedPathReachesTheRigAndHapticsReachTheRuntime) {
  zovtest::PlayerWorld w;
  ASSERT_NE(w.spawnRig(), nullptr);
  // Runtime coordinates are OpenXR's (-z forward): z flips on the way into the game.
  ZovTestXRHand h = runtime().hand(0.25f, 1.1f, -0.2f);
  h.to[0] = 0.1f;
  h.to[1] = 1.3f;
  h.to[2] = -0.5f;
  h.pathFrames = 60;
  h.squeeze = 0.9f;
  h.rot[1] = h.rot[3] = std::sqrt(0.5f);  // turned 90 degrees to the left (about up)
  runtime().setHand(1, &h);
  auto owned = open();
  ASSERT_TRUE(owned);
  OpenXRDevice* d = owned.get();
  XRSystem::get(w.world)->setDevice(std::move(owned));
  auto step = [&](int n) {
    for (int i = 0; i < n; ++i) {
      w.step();
      d->renderFrame([](int, const OpenXREye&) {});
    }
  };
  step(70);
  EXPECT_LT(distance(w.tagged("RightHand").transform().localPosition(), Vec3{0.1f, 1.3f, 0.5f}), 1e-4f)
      << "the path's end, in the rig's tracking space";
  const Vec3 pointing = w.tagged("RightHand").transform().localRotation() * Vec3::forward();
  EXPECT_LT(distance(pointing, Vec3{-1, 0, 0}), 1e-4f) << "turned left in the game too";

  ControllerDevice right = ControllerDevice::find(w.world, XRHand::Right);
  ASSERT_TRUE(right.isValid());
  const ZovTestXRStats pulsed = runtime().stats();  // the rig's own pulses so far
  right.SendHapticImpulse(0, 0.7f, 0.05f);
  const ZovTestXRStats s = runtime().stats();
  EXPECT_EQ(s.hapticCount[1], pulsed.hapticCount[1] + 1);
  EXPECT_EQ(s.hapticCount[0], pulsed.hapticCount[0]);
  EXPECT_FLOAT_EQ(s.hapticAmplitude[1], 0.7f);
  EXPECT_EQ(s.hapticDurationNs[1], 50000000);

  // Lost tracking for a while, the controller moved meanwhile: the hand holds, the grip reads on.
  const Vec3 before = w.tagged("RightHand").transform().localPosition();
  h = runtime().hand(-0.4f, 0.5f, -0.9f);
  h.poseValid = 0;
  h.squeeze = 0.9f;
  runtime().setHand(1, &h);
  step(20);
  EXPECT_TRUE(d->state().hand(XRHand::Right).connected);
  EXPECT_FALSE(d->state().hand(XRHand::Right).poseValid);
  EXPECT_EQ(w.tagged("RightHand").transform().localPosition(), before);
  float grip = 0;
  EXPECT_TRUE(right.tryGetGrip(grip));
  EXPECT_FLOAT_EQ(grip, 0.9f);
  h.poseValid = 1;
  runtime().setHand(1, &h);
  step(2);
  EXPECT_LT(distance(w.tagged("RightHand").transform().localPosition(), Vec3{-0.4f, 0.5f, 0.9f}), 1e-4f);
}

// The headset comes off: the session goes down to stopping and ends (the game pauses, nothing is
// drawn); on again it begins anew and is focused. An exit request ends it for good.
TEST_F(OpenXRTest, SessionStopsWhenTheHeadsetIsOffAndRestarts) {
  auto d = open();
  ASSERT_TRUE(d);
  for (int i = 0; i < 3; ++i) frame(*d);
  ASSERT_TRUE(d->focused());
  runtime().setWorn(0);
  for (int i = 0; i < 3; ++i) frame(*d);
  EXPECT_FALSE(d->focused());
  EXPECT_EQ(frame(*d), 0) << "no frame while stopped";
  EXPECT_EQ(runtime().stats().sessionsEnded, 1);
  EXPECT_FALSE(d->exitRequested());

  runtime().setWorn(1);
  for (int i = 0; i < 3; ++i) frame(*d);
  EXPECT_TRUE(d->focused()) << sessionPhaseName(d->phase());
  EXPECT_EQ(runtime().stats().sessionsBegun, 2);
  EXPECT_EQ(frame(*d), 2);

  d->requestExit();
  for (int i = 0; i < 4; ++i) frame(*d);
  EXPECT_TRUE(d->exitRequested()) << sessionPhaseName(d->phase());
  EXPECT_EQ(runtime().stats().sessionsEnded, 2);
}
