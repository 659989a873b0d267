// The demo does not depend on the order the host calls components in: with the order of every
// callback point shuffled by a seed, each grab and release of the box and the climbing bar
// happens on the same step as unshuffled, the turn too, and the thrown box lands where it does
// unshuffled up to float-level drift.
#include "app/GameSetup.h"

#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/Timeline.h"
#include "interaction/ZovGrabInteractable.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;

struct Outcome {
  std::vector<std::string> events;  // "step: what", in order
  Vec3 boxAtEnd;
  float highest = 0;  // of the rig, m
};

Outcome playDemo(std::optional<uint64_t> shuffle) {
  Timeline timeline;
  std::string error;
  EXPECT_TRUE(timeline.loadFile(zovapp::findContentDir() / "timelines/demo.json", error)) << error;
  const int steps = static_cast<int>(std::ceil((timeline.duration() + 0.5) * 90));
  const testsupport::TempDir data("shuffle_order");
  World world;
  zovapp::GameSetupOptions options;
  options.contentDir = zovapp::findContentDir();
  options.dataDir = data.path();
  options.device = std::make_unique<ScriptedXRDevice>(std::move(timeline));
  zovapp::setUpGameWorld(world, std::move(options));
  if (shuffle) world.scene().setShuffleSeed(*shuffle);
  EXPECT_TRUE(SceneManager::get(world)->loadSceneNow(0));
  GameObject* player = world.scene().findWithTag("Player");
  GameObject* box = world.scene().find("Props/Box");
  GameObject* bar = world.scene().find("Props/ClimbBar");
  if (!player || !box || !bar) {
    ADD_FAILURE() << "the test room lacks its player, box or bar";
    return {};
  }
  struct Watched {
    const char* name;
    const ZovGrabInteractable* grab;
    bool held[2] = {false, false};
  };
  Watched watched[] = {{"Box", box->getComponent<ZovGrabInteractable>()}, {"ClimbBar", bar->getComponent<ZovGrabInteractable>()}};
  Outcome out;
  const float startY = player->transform().position().y;
  float yaw = player->transform().rotation().eulerAngles().y;
  bool turning = false;
  for (int i = 1; i <= steps; ++i) {
    world.frame(kH);
    const auto note = [&](const std::string& what) { out.events.push_back(std::to_string(i) + ": " + what); };
    for (Watched& w : watched)
      for (int side = 0; side < 2; ++side) {
        const bool held = w.grab->hands[side].grabbed;
        if (held != w.held[side]) note(std::string(side ? "right " : "left ") + (held ? "grabs " : "lets go of ") + w.name);
        w.held[side] = held;
      }
    const float nowYaw = player->transform().rotation().eulerAngles().y;
    const bool turns = std::fabs(nowYaw - yaw) > 0.01f;
    if (turns != turning) note(turns ? "starts turning" : "stops turning");
    turning = turns;
    yaw = nowYaw;
    out.highest = std::max(out.highest, player->transform().position().y - startY);
  }
  out.boxAtEnd = box->transform().position();
  return out;
}

}  // namespace

TEST(ShuffleOrder, TheDemoKeepsItsOutcomesUnderEveryShuffle) {
  const Outcome plain = playDemo(std::nullopt);
  ASSERT_GE(plain.events.size(), 6u) << "the demo grabs, passes, throws, climbs and turns";
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    const Outcome shuffled = playDemo(seed);
    EXPECT_EQ(shuffled.events, plain.events) << "seed " << seed;
    // The drift measured over these seeds is under 5 mm at the box; the fault it guards against
    // moved the box by about a metre.
    EXPECT_LT((shuffled.boxAtEnd - plain.boxAtEnd).magnitude(), 0.02f) << "seed " << seed;
    EXPECT_NEAR(shuffled.highest, plain.highest, 0.01f) << "seed " << seed;
  }
}
