// Navigation mesh bake of the game's test room (scene 0, in a world set up exactly as `zov run`
// sets it up), from its static colliders. Kept apart from bench_animation because it links the
// whole game.
#include "app/GameSetup.h"
#include "engine/assets/SceneManager.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/StaticColliderGeometry.h"
#include "engine/runtime/World.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace {

void BM_NavMeshBakeTestRoom(benchmark::State& state) {
  // The world exactly as the game sets it up, with the test room (scene 0) loaded. The game
  // saves at start-up: into a folder of this run's own, never the user's data folder.
  testsupport::TempDir data{"bench_navroom"};
  engine::World w;
  zovapp::GameSetupOptions options;
  options.dataDir = data.path();
  if (!zovapp::setUpGameWorld(w, std::move(options)) || !engine::SceneManager::get(w) ||
      !engine::SceneManager::get(w)->loadSceneNow(0)) {
    state.SkipWithError("the game world or its first scene did not load");
    return;
  }
  engine::NavGeometry g;
  engine::collectStaticColliderGeometry(w.scene(), g);
  std::string error;
  for (auto _ : state) {
    auto m = engine::NavMesh::bake(g, engine::NavMeshSettings{}, error);
    if (!m) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(m);
  }
  state.counters["triangles"] = static_cast<double>(g.triangleCount());
}

}  // namespace

BENCHMARK(BM_NavMeshBakeTestRoom)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
