// Per-frame cost of particle state: 20 particle systems of 200 live particles each, updated by
// the world's frame (the systems' onUpdate), beside a bare loop doing the same integration on
// one flat array of 4,000 particles (the floor any particle update can reach). Both run in
// turn within each iteration, so the ratio compares like with like on a loaded machine.
// Also reports heap allocations per steady-state frame (aim: 0).
#include "bench/support/AllocCounter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/World.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 90.0f;
constexpr int kSystems = 20;
constexpr int kParticles = 200;

struct BareParticle {
  engine::Vec3 position, velocity;
  float age, lifetime;
};

// The same work as ParticleSystem::simulate for a steady population: age, gravity, move,
// and one birth for each death.
void bareStep(std::vector<BareParticle>& ps, float dt) {
  const engine::Vec3 dv{0, -9.81f * 0.5f * dt, 0};
  for (BareParticle& p : ps) {
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = {{0, 0, 0}, {0, 0, 5}, 0, p.lifetime};
      continue;
    }
    p.velocity = p.velocity + dv;
    p.position = p.position + p.velocity * dt;
  }
}

void BM_ParticleSystemsFrame(benchmark::State& state) {
  engine::World w;
  std::vector<engine::ParticleSystem*> systems;
  for (int i = 0; i < kSystems; ++i) {
    engine::GameObject& g = w.scene().createObject("Particles");
    g.transform().setPosition({static_cast<float>(i), 0, 0});
    auto& ps = g.addComponent<engine::ParticleSystem>();
    ps.emissionRate = kParticles;  // per second, with 1 s lifetimes: 200 alive
    ps.startLifetime = 1.0f;
    ps.gravityModifier = 0.5f;
    ps.maxParticles = kParticles + 10;
    ps.seed = i + 1;
    systems.push_back(&ps);
  }
  for (int i = 0; i < 180; ++i) w.frame(kFrame);  // 2 s: the population is steady

  std::vector<BareParticle> bare(static_cast<size_t>(kSystems * kParticles));
  for (size_t i = 0; i < bare.size(); ++i)
    bare[i] = {{0, 0, 0}, {0, 0, 5}, static_cast<float>(i % kParticles) / kParticles, 1.0f};

  using Clock = std::chrono::steady_clock;
  double worldNs = 0, bareNs = 0;
  const uint64_t allocs0 = zovbench::allocationCount();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    w.frame(kFrame);
    const auto t1 = Clock::now();
    bareStep(bare, kFrame);
    benchmark::DoNotOptimize(bare.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    worldNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double frames = static_cast<double>(state.iterations());
  int alive = 0;
  for (const engine::ParticleSystem* ps : systems) alive += ps->particleCount();
  state.counters["allocs_per_frame"] = static_cast<double>(zovbench::allocationCount() - allocs0) / frames;
  state.counters["particles"] = alive;
  state.counters["ns_per_frame"] = worldNs / frames;
  state.counters["bare_ns_per_frame"] = bareNs / frames;
  state.counters["ratio_to_bare"] = bareNs > 0 ? worldNs / bareNs : 0;
}

}  // namespace

BENCHMARK(BM_ParticleSystemsFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
