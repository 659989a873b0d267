// Tracked poses reach the rig: head into "MainCamera", controllers into "LeftHand"/"RightHand",
// as local poses under the rig root (tracking space), so moving the rig carries them along.
#include "player/XRPoseDriver.h"

#include "tests/player/PlayerRigFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

using engine::Quat;
using engine::TimelineFrame;
using engine::Vec3;
using zovtest::PlayerWorld;

namespace {

void expectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
  EXPECT_NEAR((a - b).magnitude(), 0.0f, tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                              << ", " << b.y << ", " << b.z << ")";
}

}  // namespace

TEST(XRPoseDriver, HeadAndControllersAreWrittenInTrackingSpace) {
  PlayerWorld w;
  ASSERT_NE(w.spawnRig(), nullptr);
  const Quat turned = Quat::euler(0, 30, 0);
  w.timeline().addKey(0.0, [&](TimelineFrame& f) {
    f.xr.head = {{0.1f, 1.6f, -0.05f}, turned};
    f.xr.hands[0].pose = {{-0.3f, 1.2f, 0.4f}, Quat::euler(10, 0, 0)};
    f.xr.hands[1].pose = {{0.35f, 0.9f, 0.3f}, Quat::euler(0, 0, -20)};
  });
  w.step();
  EXPECT_EQ(w.tagged("MainCamera").transform().localPosition(), (Vec3{0.1f, 1.6f, -0.05f}));
  EXPECT_LT(Quat::angle(w.tagged("MainCamera").transform().localRotation(), turned), 1e-3f);
  EXPECT_EQ(w.tagged("LeftHand").transform().localPosition(), (Vec3{-0.3f, 1.2f, 0.4f}));
  EXPECT_EQ(w.tagged("RightHand").transform().localPosition(), (Vec3{0.35f, 0.9f, 0.3f}));
  EXPECT_LT(Quat::angle(w.tagged("RightHand").transform().localRotation(), Quat::euler(0, 0, -20)), 1e-3f);

  // The rig root moves and turns (locomotion): the same tracking-space poses land elsewhere in
  // the world, in the very next step.
  w.rig->transform().setPositionAndRotation({2, 0, 3}, Quat::euler(0, 90, 0));
  w.step();
  expectNear(w.tagged("LeftHand").transform().position(), Vec3{2, 0, 3} + Quat::euler(0, 90, 0) * Vec3{-0.3f, 1.2f, 0.4f},
             1e-5f, "left controller in the world");
  expectNear(w.tagged("MainCamera").transform().position(), Vec3{2, 0, 3} + Quat::euler(0, 90, 0) * Vec3{0.1f, 1.6f, -0.05f},
             1e-5f, "head in the world");
}

TEST(XRPoseDriver, AnUntrackedControllerKeepsItsLastPose) {
  PlayerWorld w;
  ASSERT_NE(w.spawnRig(), nullptr);
  w.timeline().addKey(0.0, [](TimelineFrame& f) { f.xr.hands[1].pose.position = {0.2f, 1.0f, 0.5f}; });
  w.step();
  w.timeline().addKey(w.nextFrameTime(), [](TimelineFrame& f) {
    f.xr.hands[1].connected = false;
    f.xr.hands[1].pose.position = {0, 0, 0};  // what a runtime reports for a lost controller
  });
  w.step(3);
  EXPECT_EQ(w.tagged("RightHand").transform().localPosition(), (Vec3{0.2f, 1.0f, 0.5f}));
}

// A broken device sample (non-finite, absurdly far, degenerate rotation) is skipped like an
// untracked one: the whole rig, hands and bodies included, ends exactly as in a twin run whose
// device kept reporting the last good pose.
TEST(XRPoseDriver, BrokenSamplesChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    engine::XRPose pose;
  };
  const Case cases[] = {
      {"1e30 m away", {{1e30f, 1.1f, 0.2f}, Quat::identity()}},
      {"beyond the tracking bound", {{0, -1.5e4f, 0}, Quat::identity()}},
      {"NaN position", {{nan, 1.1f, 0.2f}, Quat::identity()}},
      {"infinite position", {{0.2f, inf, 0.2f}, Quat::identity()}},
      {"NaN rotation", {{0.25f, 1.1f, 0.2f}, {nan, 0, 0, 1}}},
      {"zero rotation", {{0.25f, 1.1f, 0.2f}, {0, 0, 0, 0}}},
  };
  auto bodies = [](PlayerWorld& w) {
    std::vector<engine::Component*> all;
    w.scene().findObjectsOfType(all, true);
    std::vector<std::pair<Vec3, Vec3>> out;
    for (engine::Component* c : all)
      if (auto* rb = dynamic_cast<engine::Rigidbody*>(c)) out.push_back({rb->gameObject().transform().position(), rb->velocity()});
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerWorld bad, good;
    for (PlayerWorld* w : {&bad, &good}) {
      ASSERT_NE(w->spawnRig(), nullptr);
      w->timeline().addKey(0.0, zovtest::restPose);
      w->step(20);
    }
    // Every source at once: the head and both controllers.
    bad.timeline().addKey(bad.nextFrameTime(), [&](TimelineFrame& f) {
      zovtest::restPose(f);
      f.xr.head = c.pose;
      f.xr.hands[0].pose = c.pose;
      f.xr.hands[1].pose = c.pose;
    });
    bad.step(5);
    good.step(5);
    EXPECT_EQ(bad.tagged("RightHand").transform().localPosition(), good.tagged("RightHand").transform().localPosition());
    EXPECT_EQ(bad.tagged("MainCamera").transform().localPosition(), good.tagged("MainCamera").transform().localPosition());
    const auto a = bodies(bad), b = bodies(good);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].first, b[i].first) << "body " << i;
      EXPECT_EQ(a[i].second, b[i].second) << "body " << i;
    }
  }
}
