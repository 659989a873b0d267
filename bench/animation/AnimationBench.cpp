// Animation and navigation costs:
// - 32 walking humanoids (locomotion blend, upper-body and reaction layers) with two-hand and
//   two-foot IK goals and hints set in every IK pass: microseconds per character per frame and
//   heap allocations per steady-state frame, beside the same characters posed by clips alone
//   (the ratio is the IK pass's share);
// - the navigation mesh bake of the walled room used by the navigation tests (the game's test
//   room is baked in bench_navmesh_room, which needs the whole game);
// - 32 agents walking across the walled room.
#include "bench/support/AllocCounter.h"
#include "content/HumanoidAssets.h"
#include "engine/animation/Animator.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/runtime/World.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 90.0f;

class Reacher final : public engine::Component {
  ZOV_COMPONENT(Reacher)
 public:
  float t = 0;
  void onIKPass(int) override {
    using namespace engine;
    Animator* a = gameObject().getComponent<Animator>();
    t += kFrame;
    const Vec3 o = transform().position();
    const float s = std::sin(t * 2.0f) * 0.1f;
    a->setIKPosition(IKGoal::RightHand, o + Vec3{0.3f, 1.3f + s, 0.4f});
    a->setIKPosition(IKGoal::LeftHand, o + Vec3{-0.3f, 1.2f - s, 0.35f});
    a->setIKPosition(IKGoal::RightFoot, o + Vec3{0.1f, 0.07f + std::fmax(s, 0.0f), 0.1f});
    a->setIKPosition(IKGoal::LeftFoot, o + Vec3{-0.1f, 0.07f, -0.05f});
    for (int g = 0; g < 4; ++g) {
      a->setIKPositionWeight(static_cast<IKGoal>(g), 1);
      a->setIKRotation(static_cast<IKGoal>(g), Quat::euler(0, 10.0f * s, 0));
      a->setIKRotationWeight(static_cast<IKGoal>(g), 1);
    }
    a->setIKHintPosition(IKHint::RightElbow, o + Vec3{0.6f, 0.9f, -0.3f});
    a->setIKHintPosition(IKHint::LeftElbow, o + Vec3{-0.6f, 0.9f, -0.3f});
    a->setIKHintPosition(IKHint::RightKnee, o + Vec3{0.1f, 0.5f, 1});
    a->setIKHintPosition(IKHint::LeftKnee, o + Vec3{-0.1f, 0.5f, 1});
    for (int h = 0; h < 4; ++h) a->setIKHintPositionWeight(static_cast<IKHint>(h), 1);
    a->setLookAtPosition(o + Vec3{2, 1.6f, 3});
    a->setLookAtWeight(1, 0.3f, 1, 0, 0.5f);
  }
};

void humanoids(benchmark::State& state, bool ik) {
  const int n = static_cast<int>(state.range(0));
  engine::World w;
  w.time().setFixedDeltaTime(kFrame);
  for (int i = 0; i < n; ++i) {
    std::string name = "H";
    name += std::to_string(i);  // (operator+ here trips a false -Wrestrict in GCC 12 at -O3)
    engine::GameObject& g = spawnAnimatedHumanoid(w, 1.55f + 0.01f * static_cast<float>(i), name);
    g.transform().setPosition({static_cast<float>(i % 8), 0, static_cast<float>(i / 8)});
    auto* a = g.getComponent<engine::Animator>();
    a->setFloat("Speed", 0.5f + 0.12f * static_cast<float>(i));  // idle blends up to a run
    a->setBool("Boxing", i % 4 == 1);
    if (ik) g.addComponent<Reacher>();
  }
  for (int i = 0; i < 60; ++i) w.frame(kFrame);  // past transitions and first updates
  const uint64_t allocs0 = zovbench::allocationCount();
  for (auto _ : state) w.frame(kFrame);
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(zovbench::allocationCount() - allocs0) / (frames > 0 ? frames : 1));
  state.counters["per_character_frame"] =
      benchmark::Counter(static_cast<double>(n) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HumanoidsClipsOnly(benchmark::State& state) { humanoids(state, false); }
void BM_HumanoidsClipsAndIK(benchmark::State& state) { humanoids(state, true); }

void walledRoom(engine::NavGeometry& g) {
  using engine::Quat;
  g.addBox({0, -0.1f, 0}, Quat::identity(), {20, 0.2f, 20});
  g.addBox({-4, 1, 0}, Quat::identity(), {12, 2, 0.4f});
  g.addBox({7, 1.5f, -7}, Quat::identity(), {4, 3, 4});
}

void BM_NavMeshBakeWalledRoom(benchmark::State& state) {
  engine::NavGeometry g;
  walledRoom(g);
  std::string error;
  for (auto _ : state) {
    auto m = engine::NavMesh::bake(g, engine::NavMeshSettings{}, error);
    if (!m) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(m);
  }
}

void BM_AgentsWalkWalledRoom(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::World w;
  auto& nav = engine::NavigationSystem::of(w);
  nav.setGeometrySource([](engine::Scene&, engine::NavGeometry& g) { walledRoom(g); });
  std::vector<engine::NavMeshAgent*> agents;
  for (int i = 0; i < n; ++i) {
    engine::GameObject& g = w.scene().createObject("A");
    g.transform().setPosition({-9.0f + 0.5f * static_cast<float>(i % 32), 0, -4});
    agents.push_back(&g.addComponent<engine::NavMeshAgent>());
  }
  int frame = 0;
  for (auto _ : state) {
    // New destinations every two seconds, alternately across the wall and back.
    if (frame % 180 == 0)
      for (size_t i = 0; i < agents.size(); ++i)
        agents[i]->setDestination({-8.0f + 0.5f * static_cast<float>(i), 0, (frame / 180) % 2 ? -5.0f : 5.0f});
    w.frame(kFrame);
    ++frame;
  }
  state.counters["per_agent_frame"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_HumanoidsClipsOnly)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HumanoidsClipsAndIK)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshBakeWalledRoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgentsWalkWalledRoom)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
