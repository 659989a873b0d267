// A recorded device replays bit for bit: what the game read in every frame of the session
// (poses, controller values, named axes and buttons) is what the scripted device reads when the
// recording is played with its frame times, including samples a reader rewrites (rotations that
// are not unit length, out-of-range values) or skips (non-finite poses).
#include "engine/runtime/World.h"
#include "engine/xr/RecordingXRDevice.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace engine;

namespace {

struct Read {
  XRState xr;
  float horizontal = 0;
  bool jump = false;
};

bool sameBits(const Read& a, const Read& b) {
  auto pose = [](const XRPose& p, const XRPose& q) {
    const float x[7] = {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w};
    const float y[7] = {q.position.x, q.position.y, q.position.z, q.rotation.x, q.rotation.y, q.rotation.z, q.rotation.w};
    return std::memcmp(x, y, sizeof x) == 0;
  };
  bool same = pose(a.xr.head, b.xr.head) && a.xr.headPoseValid == b.xr.headPoseValid &&
              std::memcmp(&a.horizontal, &b.horizontal, sizeof(float)) == 0 && a.jump == b.jump;
  for (int h = 0; h < 2; ++h) {
    const XRControllerState &c = a.xr.hands[h], &d = b.xr.hands[h];
    same = same && pose(c.pose, d.pose) && std::memcmp(&c.grip, &d.grip, sizeof(float)) == 0 &&
           std::memcmp(&c.trigger, &d.trigger, sizeof(float)) == 0 && c.thumbstick.x == d.thumbstick.x &&
           c.thumbstick.y == d.thumbstick.y && c.primaryButton == d.primaryButton && c.menuButton == d.menuButton &&
           c.connected == d.connected && c.poseValid == d.poseValid;
  }
  return same;
}

// Runs `device` in a world for the given frame times; the game reads the named values from
// frame `namesFrom` on (as a component that starts late would). The world owns the device:
// `recording`, when given, receives a recorder's text before the world ends.
std::vector<Read> play(std::unique_ptr<XRDevice> device, const std::vector<float>& frameTimes, size_t namesFrom,
                       std::string* recording = nullptr) {
  World w;
  XRDevice* d = device.get();
  w.addSystem<XRSystem>(w, std::move(device));
  std::vector<Read> out;
  for (size_t i = 0; i < frameTimes.size(); ++i) {
    w.frame(frameTimes[i]);
    Read r{d->state()};
    if (i >= namesFrom) {
      r.horizontal = d->axis("Horizontal");
      r.jump = d->button("Jump");
    }
    out.push_back(r);
  }
  if (recording) {
    auto* rec = dynamic_cast<RecordingXRDevice*>(d);
    EXPECT_EQ(rec->frames(), frameTimes.size());
    *recording = rec->text();
  }
  return out;
}

}  // namespace

TEST(RecordingXRDevice, ReplaysWhatTheGameReadBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Timeline session;
  session.addKey(0.0, [](TimelineFrame& f) {
    f.xr.hands[0].pose = {{-0.2f, 1.1f, 0.3f}, Quat{0.1f, 0.2f, 0.3f, 0.9f}};  // not unit length
    f.axes["Horizontal"] = 0.3f;
    f.buttons["Jump"] = false;
  });
  session.addKey(0.05, [&](TimelineFrame& f) {
    f.xr.hands[1].pose.position = {nan, 1.0f, 0.0f};  // a broken sample
    f.xr.hands[1].grip = 0.7f;
    f.xr.head.rotation = Quat::euler(10, 40, 0);
  });
  session.addKey(0.1, [](TimelineFrame& f) {
    f.xr.hands[1].pose.position = {0.3f, 1.2f, 0.4f};
    f.xr.hands[1].poseValid = false;
    f.axes["Horizontal"] = -0.8f;
    f.buttons["Jump"] = true;
  });
  session.addKey(0.2, [](TimelineFrame& f) {
    f.xr.hands[0].connected = false;
    f.xr.headPoseValid = false;
    f.xr.hands[1].trigger = 1.0f;
  });
  // Uneven real frame steps, as a viewer runs; the keys fall between frames (values blend).
  std::vector<float> frameTimes;
  for (int i = 0; i < 40; ++i) frameTimes.push_back(0.004f + 0.003f * static_cast<float>(i % 5));

  std::string text;
  const std::vector<Read> seen =
      play(std::make_unique<RecordingXRDevice>(std::make_unique<ScriptedXRDevice>(session)), frameTimes, 6, &text);

  Timeline replay;
  std::string error;
  ASSERT_TRUE(replay.parse(text, error)) << error;
  ASSERT_EQ(replay.frameTimes(), frameTimes) << "frame times come back exactly";
  const std::vector<Read> again = play(std::make_unique<ScriptedXRDevice>(std::move(replay)), frameTimes, 6);
  ASSERT_EQ(again.size(), seen.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(sameBits(seen[i], again[i])) << "frame " << i;

  // What the recorder hands the game is the reader's form, not the raw sample.
  const Quat& q = seen[0].xr.hands[0].pose.rotation;
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
  EXPECT_TRUE(std::isfinite(seen[12].xr.hands[1].pose.position.x)) << "a non-finite sample is held, not passed on";
  EXPECT_FALSE(seen.back().xr.hands[0].connected);
  EXPECT_FLOAT_EQ(seen.back().horizontal, -0.8f);
}
