// Probe: steps the arena plainly and shuffled side by side, reports the first frame and objects
// whose pose differs.
#include "app/GameSetup.h"

#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/Timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Seven floats without padding, so memcmp can compare two poses whole.
struct Pose { float p[3]; float q[4]; };

// Builds an arena world with its own scripted device and an emptied save folder, so neither world
// reads the other's saves or those of an earlier run.
std::unique_ptr<World> makeArena(std::optional<uint64_t> shuffle, const char* dir) {
  Timeline timeline;
  std::string error;
  EXPECT_TRUE(timeline.loadFile(zovapp::findContentDir() / "timelines/arena.json", error)) << error;
  auto world = std::make_unique<World>();
  zovapp::GameSetupOptions options;
  options.contentDir = zovapp::findContentDir();
  options.dataDir = fs::temp_directory_path() / dir;
  fs::remove_all(options.dataDir);
  fs::create_directories(options.dataDir);
  options.device = std::make_unique<ScriptedXRDevice>(std::move(timeline));
  zovapp::setUpGameWorld(*world, std::move(options));
  // Set before the load, so the seed is in place when the scene's components arrive; nullopt
  // leaves the order unshuffled.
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
  // The path is the key that pairs objects across the two worlds; if two objects share one, the
  // later visited replaces the earlier.
  out[t.path()] = p;
  for (Transform* c : t.children()) collect(c->gameObject(), out);
}

}  // namespace

// The DISABLED_ prefix keeps this out of normal runs; GoogleTest runs it with
// --gtest_also_run_disabled_tests. Differences are printed, not asserted.
TEST(ArenaProbe, DISABLED_FirstDivergence) {
  const char* s = std::getenv("PROBE_SEED");
  auto a = makeArena(std::nullopt, "zov_probe_a");
  // PROBE_SEED is read as a decimal number; unset, the seed is 1.
  auto b = makeArena(s ? std::strtoull(s, nullptr, 10) : 1u, "zov_probe_b");
  int reported = 0;
  // At most 900 frames of 1/90 s, which is 10 s of play, ending early after three frames with
  // differences.
  for (int i = 1; i <= 900 && reported < 3; ++i) {
    a->frame(1.0f / 90.0f);
    b->frame(1.0f / 90.0f);
    std::map<std::string, Pose> pa, pb;
    for (GameObject* r : a->scene().roots()) collect(*r, pa);
    for (GameObject* r : b->scene().roots()) collect(*r, pb);
    int n = 0;
    for (const auto& [path, p] : pa) {
      auto it = pb.find(path);
      if (it == pb.end()) { printf("frame %d: %s missing in shuffled\n", i, path.c_str()); ++n; continue; }
      // Compares bits, not values: 0.0 and -0.0 count as different.
      if (std::memcmp(&p, &it->second, sizeof p) != 0) {
        // Caps the detail while `n` goes on counting: with 40 moved objects and none missing, 25
        // are detailed and the summary says 40. A dpos of 0 means only the rotation differs.
        if (n < 25) {
          float d = std::hypot(p.p[0] - it->second.p[0], p.p[1] - it->second.p[1], p.p[2] - it->second.p[2]);
          printf("frame %d: %s dpos %.3g  (%.6f %.6f %.6f) vs (%.6f %.6f %.6f) q %.7f/%.7f\n", i, path.c_str(), d, p.p[0], p.p[1], p.p[2],
                 it->second.p[0], it->second.p[1], it->second.p[2], p.q[3], it->second.q[3]);
        }
        ++n;
      }
    }
    if (n) { printf("frame %d: %d objects differ\n", i, n); ++reported; }
  }
}
