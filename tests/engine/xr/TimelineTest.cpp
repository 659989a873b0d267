// The scripted device's timeline: fill-forward keys, interpolation rules and input errors.
#include "engine/runtime/World.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;

namespace {

Timeline parsed(const std::string& text) {
  Timeline t;
  std::string error;
  EXPECT_TRUE(t.parse(text, error)) << error;
  return t;
}

const char* kScript = R"({"keys": [
  {"t": 0, "head": {"pos": [0, 1.7, 0]}, "left": {"pos": [-0.2, 1, 0.2], "grip": 0, "primary": false},
   "right": {"pos": [0.2, 1, 0.2]}, "axes": {"Horizontal": 0}, "buttons": {"Jump": false}},
  {"t": 1, "left": {"grip": 1, "primary": true}, "axes": {"Horizontal": 1}, "buttons": {"Jump": true}},
  {"t": 2, "left": {"pos": [-0.2, 1, 1.2], "rot": [0, 0.7071068, 0, 0.7071068]}}
]})";

}  // namespace

TEST(Timeline, SamplesFollowTheRules) {
  const Timeline t = parsed(kScript);
  struct Case {
    double time;
    float leftZ, grip, horizontal;
    bool primary, jump;
  };
  // Position is held until the key that sets it changes (fill-forward), axes lerp,
  // booleans hold the earlier key's value, everything holds after the last key.
  const Case cases[] = {
      {0.0, 0.2f, 0.0f, 0.0f, false, false}, {0.5, 0.2f, 0.5f, 0.5f, false, false},
      {1.0, 0.2f, 1.0f, 1.0f, true, true},   {1.5, 0.7f, 1.0f, 1.0f, true, true},
      {2.0, 1.2f, 1.0f, 1.0f, true, true},   {9.0, 1.2f, 1.0f, 1.0f, true, true},
  };
  for (const Case& c : cases) {
    const TimelineFrame f = t.sample(c.time);
    const XRControllerState& l = f.xr.hand(XRHand::Left);
    EXPECT_NEAR(l.pose.position.z, c.leftZ, 1e-5) << "t=" << c.time;
    EXPECT_NEAR(l.grip, c.grip, 1e-5) << "t=" << c.time;
    EXPECT_EQ(l.primaryButton, c.primary) << "t=" << c.time;
    EXPECT_NEAR(f.axes.at("Horizontal"), c.horizontal, 1e-5) << "t=" << c.time;
    EXPECT_EQ(f.buttons.at("Jump"), c.jump) << "t=" << c.time;
  }
  // Rotations slerp: half way between identity and 90 degrees about y is 45 degrees.
  const Quat mid = t.sample(1.5).xr.hand(XRHand::Left).pose.rotation;
  EXPECT_NEAR(mid.eulerAngles().y, 45.0f, 1e-3);
  EXPECT_NEAR(t.sample(0.3).xr.head.position.y, 1.7f, 1e-6);
}

TEST(Timeline, RejectsBadInput) {
  const char* bad[] = {
      "not json",
      R"({"frames": []})",
      R"({"keys": [{"head": {}}]})",
      R"({"keys": [{"t": 1}, {"t": 0.5}]})",
      R"({"keys": [{"t": -1}]})",
      R"({"keys": [{"t": 0, "left": {"pos": [0, 1]}}]})",
      R"({"keys": [{"t": 0, "left": {"grip": "full"}}]})",
      R"({"keys": [{"t": 0, "left": {"gripp": 1}}]})",
      R"({"keys": [{"t": 0, "nose": {}}]})",
      R"({"keys": [{"t": 0, "buttons": {"Jump": 1}}]})",
  };
  for (const char* text : bad) {
    Timeline t;
    std::string error;
    EXPECT_FALSE(t.parse(text, error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(Timeline, ErrorsNameTheLineAndColumnOrTheKey) {
  struct Case {
    const char* text;
    const char* expect;
  };
  const Case cases[] = {
      {"{\"keys\": [\n  {\"t\": 0},\n  {\"t\": 1,, }]}", "line 3, column 11, after \"t\": syntax error"},
      {"{\"keys\": [{\"t\": 1e400}]}", "after \"t\": number 1e400 is out of range"},
      {R"({"keys": [{"t": 0}, {"t": 1, "left": {"gripp": 1}}]})", "keys[1].left.gripp: unknown key"},
  };
  for (const Case& c : cases) {
    Timeline t;
    std::string error;
    EXPECT_FALSE(t.parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.expect), std::string::npos) << "error: " << error << "\nwanted: " << c.expect;
  }
}

TEST(ScriptedXRDevice, IsSampledEachFrameAtRealTimeAndRecordsHaptics) {
  World w;
  auto dev = std::make_unique<ScriptedXRDevice>(parsed(kScript));
  ScriptedXRDevice* d = dev.get();
  w.addSystem<XRSystem>(w, std::move(dev));
  w.time().setTimeScale(0.5f);  // device time is real time, not scaled
  for (int i = 0; i < 45; ++i) w.frame(1.0f / 90.0f);
  EXPECT_NEAR(d->state().hand(XRHand::Left).grip, 0.5f, 1e-3);
  XRSystem::device(w)->sendHapticImpulse(XRHand::Right, 0.3f, 0.1f);
  ASSERT_EQ(d->pulses().size(), 1u);
  EXPECT_EQ(d->pulses()[0].hand, XRHand::Right);
  EXPECT_FLOAT_EQ(d->pulses()[0].amplitude, 0.3f);
}

TEST(ScriptedXRDevice, KeepsABoundedWindowOfTheMostRecentPulses) {
  ScriptedXRDevice d;
  const size_t sent = 10 * ScriptedXRDevice::kPulseWindow + 7;
  size_t most = 0;
  for (size_t i = 0; i < sent; ++i) {
    d.sendHapticImpulse(XRHand::Left, static_cast<float>(i), 0.01f);
    most = std::max(most, d.pulses().size());
  }
  EXPECT_EQ(d.pulseCount(), sent);
  EXPECT_LE(most, 2 * ScriptedXRDevice::kPulseWindow) << "memory stays bounded however long the run";
  ASSERT_GE(d.pulses().size(), ScriptedXRDevice::kPulseWindow);
  EXPECT_EQ(d.pulses().back().amplitude, static_cast<float>(sent - 1)) << "newest kept, in order";
  EXPECT_EQ(d.pulses().front().amplitude, static_cast<float>(sent - d.pulses().size()));
  d.clearPulses();
  EXPECT_TRUE(d.pulses().empty());
  EXPECT_EQ(d.pulseCount(), 0u);
}
