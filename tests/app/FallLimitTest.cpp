// Nothing falls for ever in the shipped test room: the player thrown over a wall comes back to
// where the scene started it, and a prop thrown out stops below the floor instead of falling on.
#include "app/GameSetup.h"

#include "engine/assets/SceneManager.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"
#include "interaction/ZovGrabInteractable.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "player/FallLimit.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;

struct Room {
  testsupport::TempDir data{"fall_limit"};  // the save folder outlives the world
  World world;
  GameObject* player = nullptr;
  GameObject* box = nullptr;
  Room() {
    zovapp::GameSetupOptions options;
    options.contentDir = zovapp::findContentDir();
    options.dataDir = data.path();
    zovapp::setUpGameWorld(world, std::move(options));
    EXPECT_TRUE(SceneManager::get(world)->loadSceneNow(0));
    player = world.scene().findWithTag("Player");
    box = world.scene().find("Props/Box");
  }
  void step(int n) {
    for (int i = 0; i < n; ++i) world.frame(kH);
  }
  int linesWith(const std::string& text) {
    int n = 0;
    for (const LogEntry& e : world.log().entries()) n += e.text.find(text) != std::string::npos;
    return n;
  }
};

TEST(FallLimit, ThePlayerThrownOutOfTheRoomComesBack) {
  Room r;
  ASSERT_TRUE(r.player && r.box);
  r.step(1);
  const Vec3 start = r.player->transform().position();
  ASSERT_NE(FallLimit::get(r.world), nullptr);
  const float limit = FallLimit::get(r.world)->limit();
  EXPECT_LT(limit, -0.2f) << "under the floor, the room's lowest collider";
  EXPECT_GT(limit, -100.0f);
  r.step(60);
  // Over the north wall and away: outside the room nothing holds it.
  r.player->transform().setPosition(start + Vec3{0, 3.5f, 8.0f});
  std::vector<Rigidbody*> bodies;
  r.player->getComponentsInChildren(bodies);
  for (Rigidbody* b : bodies) b->setVelocity({0, 2, 4});
  r.step(4 * 90);
  EXPECT_EQ(r.linesWith("Player fell below the scene's lower limit"), 1);
  const Vec3 p = r.player->transform().position();
  EXPECT_LT((p - start).magnitude(), 0.5f) << p.x << ", " << p.y << ", " << p.z;
  for (Rigidbody* b : bodies) EXPECT_LT(b->velocity().magnitude(), 1.0f) << b->gameObject().name();
}

TEST(FallLimit, APropThrownOutSleepsBelowTheLimit) {
  Room r;
  ASSERT_TRUE(r.box);
  r.step(1);
  ASSERT_NE(FallLimit::get(r.world), nullptr);
  const float limit = FallLimit::get(r.world)->limit();
  r.box->transform().setPosition({0, 3.5f, 9.0f});
  r.step(5 * 90);
  auto* rb = r.box->getComponent<Rigidbody>();
  const float y = r.box->transform().position().y;
  EXPECT_LT(y, limit);
  EXPECT_TRUE(rb->isSleeping());
  r.step(90);
  EXPECT_EQ(r.box->transform().position().y, y) << "stays where it stopped";
  EXPECT_EQ(r.linesWith("Player fell"), 0);
}

// What let random hand input throw the player out over the walls: a controller that jumps far
// (a tracking glitch) while its hand holds a fixed bar or is blocked by the floor spikes the hand
// tracker's force, and the rig took that spike in full as the climbing pull or the hand's push
// (5.8 m and 12 m up here). Arms push and pull no faster than they move: bounded at 3 m/s the rig
// climbs about a metre before the bar slips from the hand, never over a 3 m wall.
TEST(FallLimit, AControllerJumpWhileClimbingOrBlockedDoesNotLaunchTheRig) {
  struct Case {
    const char* name;
    Vec3 reach;  // the right controller before the jump (tracking space), gripping
    Vec3 jump;   // and after it
    bool climbs;  // the reach grabs the climbing bar
    bool flicker;  // the controller keeps jumping between the two every frame
  };
  const Case cases[] = {
      {"climbing pull", {0.0f, 1.8f, 0.35f}, {0.0f, -1.5f, 0.35f}, true, false},
      {"hand on the floor, flickering", {0.25f, 0.05f, 0.5f}, {0.25f, -2.0f, 0.5f}, false, true},
  };
  for (const Case& c : cases) {
    Room r;
    ASSERT_TRUE(r.player);
    auto* device = dynamic_cast<ScriptedXRDevice*>(XRSystem::device(r.world));
    ASSERT_NE(device, nullptr);
    const auto right = [&](double t, const Vec3& p, float grip) {
      device->timeline().addKey(t, [&](TimelineFrame& f) {
        f.xr.hands[1].pose.position = p;
        f.xr.hands[1].grip = grip;
      });
    };
    right(0.0, {0.25f, 1.1f, 0.2f}, 0);
    right(1.0, c.reach, 0);
    right(1.5, c.reach, 1);
    right(2.0, c.reach, 1);
    right(2.0 + kH, c.jump, 1);
    for (int i = 2; c.flicker && i < 180; ++i) right(2.0 + i * kH, i % 2 ? c.jump : c.reach, 1);
    r.step(180);
    const auto* bar = r.world.scene().find("ClimbBar")->getComponent<ZovGrabInteractable>();
    ASSERT_EQ(bar->isSelected, c.climbs) << c.name;
    const float start = r.player->transform().position().y;
    float highest = start;
    for (int i = 0; i < 180; ++i) {
      r.step(1);
      highest = std::max(highest, r.player->transform().position().y);
    }
    EXPECT_LT(highest - start, 1.5f) << c.name;
  }
}

}  // namespace
