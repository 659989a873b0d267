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
      R"({"keys": [{"t": 0, "left": {"poseValid": 0}}]})",
      R"({"keys": [{"t": 0, "head": {"poseValid": "no"}}]})",
      R"({"keys": [], "frameTimes": 0.011})",
      R"({"keys": [], "frameTimes": [0.011, -0.01]})",
      R"({"keys": [], "frameTimes": [1e9]})",
      R"({"keys": [], "frameTimes": ["0.011"]})",
  };
  for (const char* text : bad) {
    Timeline t;
    std::string error;
    EXPECT_FALSE(t.parse(text, error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

// The two tracking flags: "connected" (and "tracked", its name in older timelines) and
// "poseValid" are separate, hold between keys, and default to true.
TEST(Timeline, ConnectedAndPoseValidAreSeparateFlags) {
  struct Case {
    const char* hand;  // the right hand's fields in the second key
    bool connected, poseValid;
  };
  const Case cases[] = {
      {R"({})", true, true},
      {R"({"poseValid": false})", true, false},
      {R"({"connected": false})", false, true},
      {R"({"tracked": false})", false, true},
      {R"({"connected": false, "poseValid": false})", false, false},
  };
  for (const Case& c : cases) {
    const Timeline t = parsed(std::string(R"({"keys": [{"t": 0, "right": {"grip": 1}}, {"t": 1, "right": )") + c.hand +
                              R"(, "head": {"poseValid": false}}, {"t": 2, "left": {"grip": 1}}]})");
    for (double at : {1.0, 1.5, 2.0, 5.0}) {
      const TimelineFrame f = t.sample(at);
      const XRControllerState& r = f.xr.hand(XRHand::Right);
      EXPECT_EQ(r.connected, c.connected) << c.hand << " at " << at;
      EXPECT_EQ(r.poseValid, c.poseValid) << c.hand << " at " << at;
      EXPECT_EQ(r.grip, 1.0f) << "buttons and axes go on whatever the flags";
      EXPECT_FALSE(f.xr.headPoseValid);
    }
    EXPECT_TRUE(t.sample(0.5).xr.hand(XRHand::Right).poseValid) << "the earlier key holds until the next";
    EXPECT_TRUE(t.sample(0.5).xr.headPoseValid);
  }
}

// On a key's time the sample is the key as stored, not a blend that rounds it (a recorded
// session's rotations are replayed bit for bit); keys share the named values they do not change.
TEST(Timeline, OnAKeysTimeTheSampleIsThatKey) {
  Timeline t;
  const Quat odd{0.1234567f, 0.4567891f, -0.3141592f, 0.8213141f};  // not normalised
  t.addKey(0.0, [&](TimelineFrame& f) { f.axes["Horizontal"] = 0.25f; });
  t.addKey(0.0111111111, [&](TimelineFrame& f) {
    f.xr.hands[0].pose.rotation = odd;
    f.axes["Horizontal"] = 0.3333333f;
  });
  t.addKey(0.0222222222, [&](TimelineFrame& f) { f.xr.hands[0].pose.rotation = Quat::identity(); });
  const TimelineFrame f = t.sample(0.0111111111);
  EXPECT_EQ(f.xr.hands[0].pose.rotation.x, odd.x);
  EXPECT_EQ(f.xr.hands[0].pose.rotation.w, odd.w);
  EXPECT_EQ(f.axes.at("Horizontal"), 0.3333333f);
  EXPECT_EQ(t.sample(0.0222222222).axes.at("Horizontal"), 0.3333333f) << "held by the key that did not change it";
}

// A timeline's memory grows with what its keys change, not with keys x names: 2,000 keys that
// each change one of 500 named axes hold about as much as a timeline with the one axis.
TEST(Timeline, KeysStoreOnlyWhatTheyChange) {
  auto build = [](int names) {
    std::string text = R"({"keys": [{"t": 0, "axes": {)";
    for (int n = 0; n < names; ++n) text += (n ? ", \"a" : "\"a") + std::to_string(n) + "\": 0";
    text += "}}";
    for (int k = 1; k <= 2000; ++k)
      text += ", {\"t\": " + std::to_string(k) + ", \"axes\": {\"a" + std::to_string(k % names) + "\": " +
              std::to_string((k % 7) / 7.0) + "}}";
    return parsed(text + "]}");
  };
  const Timeline one = build(1), many = build(500);
  // Per name: its text and one track (a few dozen bytes); per key: one change (8 bytes).
  EXPECT_LT(many.heapBytes(), one.heapBytes() + 500 * 200) << one.heapBytes();
  const TimelineFrame f = many.sample(1999.5);
  ASSERT_EQ(f.axes.size(), 500u);
  EXPECT_NEAR(f.axes.at("a499"), (1999 % 7) / 7.0f, 1e-5) << "set by the key before, unchanged by the next";
  EXPECT_NEAR(f.axes.at("a0"), 0.5f * (1500 % 7) / 7.0f + 0.5f * (2000 % 7) / 7.0f, 1e-5) << "lerps to the next key";
  EXPECT_NEAR(f.axes.at("a1"), (1501 % 7) / 7.0f, 1e-5);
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
