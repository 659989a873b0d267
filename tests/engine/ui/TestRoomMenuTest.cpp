// The test room's menu played as a player would: the right controller's ray on "Half speed"
// and a trigger pull halve the time scale (the slider shows it), and the right fingertip pushed
// into the snap-turn box switches snap turning off, once, however long it stays there.
#include "engine/math/Quat.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "player/PlayerController.h"
#include "tests/support/TestRoomWorld.h"

#include <gtest/gtest.h>

using engine::Quat;
using engine::Vec3;

namespace {

struct Room : testsupport::TestRoomWorld {
  engine::Canvas* canvas = nullptr;
  engine::Slider* timeScale = nullptr;
  engine::Toggle* snap = nullptr;
  PlayerController* player = nullptr;

  Room() : TestRoomWorld("menu_room") {
    canvas = find<engine::Canvas>("TestMenu");
    timeScale = find<engine::Slider>("TestMenu/TimeScale");
    snap = find<engine::Toggle>("TestMenu/SnapTurn");
    player = find<PlayerController>("Player");
  }

  void rest(engine::TimelineFrame& f) const {
    f.xr.head = {{0, 1.7f, 0}, Quat::identity()};
    f.xr.hands[0].pose = {{-0.25f, 1.1f, 0.2f}, Quat::identity()};
    f.xr.hands[1].pose = {{0.25f, 1.1f, 0.2f}, Quat::identity()};
  }
  Vec3 worldOf(const char* path) {
    const auto* e = world.scene().find(path)->getComponent<engine::UIElement>();
    return canvas->toWorld(e->position);
  }
};

TEST(TestRoomMenu, TheRightRayAndTriggerPressHalfSpeed) {
  Room r;
  ASSERT_TRUE(r.canvas && r.timeScale && r.snap && r.player);
  const float step = r.world.time().fixedDeltaTime();
  // The rig starts at the origin, so tracking space is the world here.
  const Vec3 hand{0.25f, 1.1f, 0.2f};
  const Quat aim = Quat::lookRotation(r.worldOf("TestMenu/HalfSpeed") - hand);
  auto& tl = r.device->timeline();
  tl.addKey(0.0, [&](engine::TimelineFrame& f) { r.rest(f); });
  tl.addKey(0.3, [&](engine::TimelineFrame& f) { f.xr.hands[1].pose.rotation = aim; });
  tl.addKey(0.6, [&](engine::TimelineFrame& f) { f.xr.hands[1].trigger = 0; });
  tl.addKey(0.65, [&](engine::TimelineFrame& f) { f.xr.hands[1].trigger = 1; });
  tl.addKey(0.8, [&](engine::TimelineFrame& f) { f.xr.hands[1].trigger = 1; });
  tl.addKey(0.85, [&](engine::TimelineFrame& f) { f.xr.hands[1].trigger = 0; });
  r.runUntil(0.5);
  auto* button = r.world.scene().find("TestMenu/HalfSpeed")->getComponent<engine::Button>();
  EXPECT_TRUE(button->isHovered()) << "the ray rests on the button";
  EXPECT_EQ(r.world.time().timeScale(), 1.0f);
  r.runUntil(0.75);
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(r.world.time().timeScale(), 1.0f) << "a click needs the release";
  r.runUntil(1.0);
  EXPECT_FALSE(button->isPressed());
  EXPECT_EQ(r.timeScale->getValue(), 0.5f);
  EXPECT_EQ(r.world.time().timeScale(), 0.5f);
  EXPECT_NEAR(r.world.time().fixedDeltaTime(), step * 0.5f, 1e-7f) << "steps shrink with the scale";
  EXPECT_TRUE(r.player->snapTurn) << "the toggle was not touched";
}

TEST(TestRoomMenu, TheRightFingertipPushedIntoTheToggleSwitchesSnapTurnOffOnce) {
  Room r;
  ASSERT_TRUE(r.canvas && r.snap && r.player);
  ASSERT_TRUE(r.player->snapTurn);
  const Vec3 box = r.worldOf("TestMenu/SnapTurn");
  const Vec3 into = r.canvas->transform().forward();  // from the player's side into the panel
  // The fingertip sits 8.5 cm ahead of the hand along the hand's forward axis.
  const Quat facing = Quat::lookRotation(into);
  const Vec3 before = box - into * 0.2f - into * 0.085f, pushed = box + into * 0.005f - into * 0.085f;
  auto& tl = r.device->timeline();
  tl.addKey(0.0, [&](engine::TimelineFrame& f) { r.rest(f); });
  tl.addKey(0.6, [&](engine::TimelineFrame& f) { f.xr.hands[1].pose = {before, facing}; });
  tl.addKey(1.0, [&](engine::TimelineFrame& f) { f.xr.hands[1].pose.position = before; });
  tl.addKey(1.3, [&](engine::TimelineFrame& f) { f.xr.hands[1].pose.position = pushed; });
  tl.addKey(2.3, [&](engine::TimelineFrame& f) { f.xr.hands[1].pose.position = pushed; });  // resting inside
  r.runUntil(1.0);
  EXPECT_TRUE(r.player->snapTurn);
  r.runUntil(2.3);
  EXPECT_FALSE(r.snap->getIsOn());
  EXPECT_FALSE(r.player->snapTurn) << "the toggle's change reached the player's turning";
  EXPECT_EQ(r.world.time().timeScale(), 1.0f);
}

}  // namespace
