// The rig template placed by a scene file and driven by a timeline file, the way `zov run`
// drives it: hands reach over a table and one presses down onto its top.
#include "tests/player/PlayerRigFixture.h"

#include <gtest/gtest.h>

using engine::Vec3;
using zovtest::PlayerWorld;

TEST(RigScene, ATimelineMovesTheHandsOfARigLoadedFromAScene) {
  PlayerWorld w;
  std::vector<engine::GameObject*> roots;
  std::string error;
  const std::filesystem::path dir = std::filesystem::path(ZOV_SOURCE_DIR) / "tests/player/scenes";
  ASSERT_TRUE(w.assets->loadObjectsFile(dir / "HandRoom.json", roots, error)) << error;
  ASSERT_TRUE(w.timeline().loadFile(dir / "ReachTimeline.json", error)) << error;
  ASSERT_EQ(w.scene().findWithTag("Player"), w.scene().find("Player"));

  w.step(80);  // 0.89 s: both hands above the table
  engine::Transform& left = w.tagged("LeftHandPhysical").transform();
  engine::Transform& right = w.tagged("RightHandPhysical").transform();
  EXPECT_LT((left.position() - Vec3{-0.2f, 0.95f, 0.75f}).magnitude(), 0.01f);
  EXPECT_TRUE(w.on<VRInput>("Player").GrabPressedR);
  EXPECT_FALSE(w.on<VRInput>("Player").GrabPressedL);

  // The right controller sinks 22 cm into the table top (at 0.775 m): the hand rests on it,
  // buzzing its own controller, and is not snapped (the controller is further from the head).
  w.step(60);
  EXPECT_GT(right.position().y, 0.775f) << "the hand rests on the table, not in it";
  EXPECT_LT(right.position().y, 0.85f);
  ASSERT_FALSE(w.device().pulses().empty());
  for (const engine::HapticPulse& p : w.device().pulses()) EXPECT_EQ(p.hand, engine::XRHand::Right);
  EXPECT_EQ(w.world.log().errorCount(), 0u);
}
