// Aircraft in flight: 32 gliders of six surfaces each, stepped with their flight model, side by
// side with the same bodies flying ballistic (no AircraftPhysics) in the same run. Counters:
// ratio_to_bare (per-step cost with the flight model over the bare bodies), aircraft_us_per_step,
// bare_us_per_step and allocs_per_step (the flight model allocates nothing per step).
#include "bench/support/AllocCounter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "vehicles/AeroSurface.h"
#include "vehicles/AeroSurfaceConfig.h"
#include "vehicles/AircraftPhysics.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

constexpr float kStep = 1.0f / 90.0f;
constexpr int kAircraft = 32;

// Both fleets come from this one constructor, so they share the same grid, collider, mass and
// starting velocity. The flag adds only the flight model and its child surface objects.
struct Fleet {
  engine::World world;
  explicit Fleet(bool flightModel) {
    world.addSystem<engine::PhysicsWorld>(world);
    world.time().setFixedDeltaTime(kStep);
    GameObject& cfgObj = world.scene().createObject("Config");
    auto& cfg = cfgObj.addComponent<AeroSurfaceConfig>();
    cfg.chord = 1.2f;
    cfg.span = 4;
    cfg.flapFraction = 0.25f;
    // Called by hand after chord, span and flapFraction are assigned, so it works on the final
    // values.
    cfg.OnValidate();
    // Poses in the aircraft's own frame: two mirrored pairs at x = ±2 and ±4, then two surfaces at
    // z = -2.5, the last turned by -90 in its first angle.
    const struct {
      Vec3 pos;
      Quat rot;
    } surfaces[] = {{{-2, 0, -0.3f}, Quat::euler(0, -90, 3)},  {{2, 0, -0.3f}, Quat::euler(0, -90, 3)},
                    {{-4, 0, -0.3f}, Quat::euler(0, -90, 3)},  {{4, 0, -0.3f}, Quat::euler(0, -90, 3)},
                    {{0, 0, -2.5f}, Quat::euler(0, -90, 0)},   {{0, 0.4f, -2.5f}, Quat::euler(-90, -90, 0)}};
    for (int i = 0; i < kAircraft; ++i) {
      GameObject& g = world.scene().createObject("Aircraft");
      // Eight to a row, 20 apart, so that the 4 by 1.2 surfaces and the bodies start well clear of
      // each other: i = 13 gives x = 100, z = 20.
      g.transform().setPosition({static_cast<float>(i % 8) * 20, 1000, static_cast<float>(i / 8) * 20});
      g.addComponent<engine::BoxCollider>().setSize({0.6f, 0.6f, 4});
      auto& rb = g.addComponent<engine::Rigidbody>();
      rb.setMass(120);
      rb.setVelocity({0, -1, 30});
      if (!flightModel) continue;
      auto& a = g.addComponent<AircraftPhysics>();
      a.thrust = 300;
      a.SetThrustPercent(0.5f);
      for (const auto& s : surfaces) {
        GameObject& sg = world.scene().createObject("Surface", &g.transform());
        sg.transform().setLocalPositionAndRotation(s.pos, s.rot);
        auto& surface = sg.addComponent<AeroSurface>();
        // One config serves every surface of the fleet; it lives on an object in the same world.
        surface.config = &cfg;
        a.aerodynamicSurfaces.emplace_back(&surface);
      }
    }
    for (int i = 0; i < 10; ++i) world.frame(kStep);  // past first updates and mass settling
  }
};

using Clock = std::chrono::steady_clock;

void BM_AircraftVsBareStep(benchmark::State& state) {
  Fleet bare(false), flying(true);
  double bareNs = 0, flyNs = 0;
  uint64_t allocs = 0;
  // Read after the constructors have run, so their ten warm-up frames are not counted.
  const uint64_t steps0 = flying.world.time().physicsStepCount();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bare.world.frame(kStep);
    const auto t1 = Clock::now();
    // The two counter readings enclose the flying frame alone, so whatever the bare world
    // allocates stays out of the count.
    const uint64_t a0 = zovbench::allocationCount();
    flying.world.frame(kStep);
    const uint64_t a1 = zovbench::allocationCount();
    const auto t2 = Clock::now();
    bareNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    const double f = std::chrono::duration<double, std::nano>(t2 - t1).count();
    flyNs += f;
    allocs += a1 - a0;
    // The library wants seconds, hence the 1e-9. Only the flying frame is reported as the
    // iteration's time; the bare frame shows up in the counters alone.
    state.SetIterationTime(f * 1e-9);
  }
  const double steps = static_cast<double>(flying.world.time().physicsStepCount() - steps0);
  // The flying world's steps divide the bare time too, which holds because both worlds get the
  // same frames and the same fixed step. With no steps the divisor is 1, to avoid dividing by
  // zero.
  const double n = steps > 0 ? steps : 1;
  // Nanoseconds per step to microseconds: 4,500,000 ns over 90 steps is 50,000 ns, shown as 50.
  state.counters["bare_us_per_step"] = bareNs / n * 1e-3;
  state.counters["aircraft_us_per_step"] = flyNs / n * 1e-3;
  state.counters["ratio_to_bare"] = bareNs > 0 ? flyNs / bareNs : 0;
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / n;
}

}  // namespace

// The minimum of 2 s is measured in manual time, so it counts flying frames only and the run lasts
// longer on the clock.
BENCHMARK(BM_AircraftVsBareStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_MAIN();
