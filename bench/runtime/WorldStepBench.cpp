// Cost of the host's per-physics-step dispatch: a world with N components that each override
// onPhysicsStep, stepped once per frame. Reports ns per component per step and heap
// allocations per steady-state step, beside a bare loop calling the same virtual on the same
// components (the floor any dispatch can reach).
#include "bench/support/AllocCounter.h"
#include "engine/runtime/World.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Ticker final : public engine::Component {
  ZOV_COMPONENT(Ticker)
 public:
  float value = 0.0f;
  void onPhysicsStep() override { value += 1.0f; }
};

// Also present on every object, overriding nothing per step: must cost nothing.
class Idle final : public engine::Component {
  ZOV_COMPONENT(Idle)
};

constexpr float kStep = 1.0f / 90.0f;

void BM_WorldStepHooks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::World w;
  w.time().setFixedDeltaTime(kStep);
  for (int i = 0; i < n; ++i) {
    engine::GameObject& g = w.scene().createObject("T");
    g.addComponent<Ticker>();
    g.addComponent<Idle>();
  }
  for (int i = 0; i < 3; ++i) w.frame(kStep);  // first updates and opt-outs settle
  const uint64_t steps0 = w.time().physicsStepCount();
  const uint64_t allocs0 = zovbench::allocationCount();
  for (auto _ : state) w.frame(kStep);
  const double steps = static_cast<double>(w.time().physicsStepCount() - steps0);
  state.counters["allocs_per_step"] =
      benchmark::Counter(static_cast<double>(zovbench::allocationCount() - allocs0) / (steps > 0 ? steps : 1));
  state.counters["ns_per_component_step"] = benchmark::Counter(
      static_cast<double>(n) * steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: the same virtual call through a plain pointer array, no host bookkeeping.
void BM_BareVirtualLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::World w;
  std::vector<engine::Component*> list;
  for (int i = 0; i < n; ++i) list.push_back(&w.scene().createObject("T").addComponent<Ticker>());
  for (auto _ : state) {
    for (engine::Component* c : list) c->onPhysicsStep();
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_component_step"] = benchmark::Counter(
      static_cast<double>(n) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_WorldStepHooks)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareVirtualLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
