// The arena stepped unshuffled and with the order of components within each callback point
// shuffled, side by side, comparing every object's world pose after each frame.
#include "app/GameSetup.h"

#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/Timeline.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

struct Pose { float p[3]; float q[4]; };

// dataDir: the save folder, which must outlive the world.
std::unique_ptr<World> makeArena(std::optional<uint64_t> shuffle, const fs::path& dataDir) {
  Timeline timeline;
  std::string error;
  EXPECT_TRUE(timeline.loadFile(zovapp::findContentDir() / "timelines/arena.json", error)) << error;
  auto world = std::make_unique<World>();
  zovapp::GameSetupOptions options;
  options.contentDir = zovapp::findContentDir();
  options.dataDir = dataDir;
  options.device = std::make_unique<ScriptedXRDevice>(std::move(timeline));
  zovapp::setUpGameWorld(*world, std::move(options));
  if (shuffle) world->scene().setShuffleSeed(*shuffle);
  EXPECT_TRUE(SceneManager::get(*world)->loadSceneNow(6));
  return world;
}

void collect(GameObject& g, std::map<std::string, Pose>& out) {
  const Transform& t = g.transform();
  Pose p;
  const Vec3 v = t.position();
  const Quat q = t.rotation();
  p.p[0] = v.x; p.p[1] = v.y; p.p[2] = v.z;
  p.q[0] = q.x; p.q[1] = q.y; p.q[2] = q.z; p.q[3] = q.w;
  out[t.path()] = p;
  for (Transform* c : t.children()) collect(c->gameObject(), out);
}

}  // namespace

// The first frames of the arena, bit for bit: the rig settling onto its feet (its hand trackers
// and the controller that pushes back on them) and the characters starting to walk (a brain
// ordering the sphere's spin and the animation that follows it) read and write in the same
// callback points, so any order dependence there shows up as a pose difference within a few
// frames. Later frames may differ in the last bits of order-dependent sums inside the physics.
TEST(ArenaOrder, TheFirstFramesAreBitIdenticalUnderAShuffledOrder) {
  constexpr int kFrames = 20;
  const testsupport::TempDir plainData("arena_order_plain");
  auto plain = makeArena(std::nullopt, plainData.path());
  std::vector<std::map<std::string, Pose>> poses(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    plain->frame(1.0f / 90.0f);
    for (GameObject* r : plain->scene().roots()) collect(*r, poses[static_cast<size_t>(i)]);
  }
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const testsupport::TempDir shuffledData("arena_order_shuffled");
    auto shuffled = makeArena(seed, shuffledData.path());
    for (int i = 0; i < kFrames; ++i) {
      shuffled->frame(1.0f / 90.0f);
      std::map<std::string, Pose> now;
      for (GameObject* r : shuffled->scene().roots()) collect(*r, now);
      const auto& want = poses[static_cast<size_t>(i)];
      ASSERT_EQ(now.size(), want.size()) << "frame " << i + 1;
      int differ = 0;
      for (const auto& [path, p] : want) {
        auto it = now.find(path);
        ASSERT_NE(it, now.end()) << path;
        if (std::memcmp(&p, &it->second, sizeof p) != 0 && differ++ < 3)
          ADD_FAILURE() << "frame " << i + 1 << ": " << path << " at (" << it->second.p[0] << ", " << it->second.p[1] << ", "
                        << it->second.p[2] << "), unshuffled (" << p.p[0] << ", " << p.p[1] << ", " << p.p[2] << ")";
      }
      if (differ) return;
    }
  }
}
