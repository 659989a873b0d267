// Nothing falls for ever in the shipped test room: the player thrown over a wall comes back to
// where the scene started it, and a prop thrown out stops below the floor instead of falling on.
#include "app/GameSetup.h"

#include "engine/assets/SceneManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "player/FallLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;

struct Room {
  World world;
  GameObject* player = nullptr;
  GameObject* box = nullptr;
  Room() {
    zovapp::GameSetupOptions options;
    options.contentDir = zovapp::findContentDir();
    options.dataDir = fs::temp_directory_path() / "zov_fall_limit_test";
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

}  // namespace
