// Tracked poses reach the rig: head into "MainCamera", controllers into "LeftHand"/"RightHand",
// as local poses under the rig root (tracking space), so moving the rig carries them along.
#include "player/XRPoseDriver.h"

#include "tests/player/PlayerRigFixture.h"

#include <gtest/gtest.h>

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
    f.xr.hands[1].tracked = false;
    f.xr.hands[1].pose.position = {0, 0, 0};  // what a runtime reports for a lost controller
  });
  w.step(3);
  EXPECT_EQ(w.tagged("RightHand").transform().localPosition(), (Vec3{0.2f, 1.0f, 0.5f}));
}
