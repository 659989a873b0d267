// 1,000 free bodies, each chasing its own moving target with a PositionTracker, against the
// same bodies and the same moving targets with no trackers, stepped side by side in one run.
// Bodies sit 1 m apart with 0.1 m spheres (no contacts). Tracked bodies hold themselves up
// against gravity; the bare ones carry no gravity and drift at 0.3 m/s instead, so they stay
// awake and move about as far per step as the tracked ones (a falling body would reach
// hundreds of m/s over a run and make the bare step the more expensive one). They also spin
// at 0.3 rad/s about y without angular drag, as the tracked ones keep turning after their
// targets (up to 0.35 rad/s): the simulation integrates a turning body at a higher cost than a
// still one, and that cost belongs to the motion, not to the trackers. With an attach point,
// the bare bodies carry the same child point (its world pose is refreshed by the physics
// write-back whether or not a tracker reads it).
//
// Counters: ratio_to_bare (tracked step / bare step, summed over the run: the bare bodies, all
// drifting alike, leave their broadphase boxes in the same steps, so single frames do not
// compare, only totals), tracker_ns_per_body (the difference per body per step), allocs_per_step (tracked world, steady state), and in the second benchmark
// update_ns_per_body (UpdateTracker alone, called in a loop).
#include "bench/support/AllocCounter.h"
#include "core/PositionTracker.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec3;

constexpr float kStep = 1.0f / 90.0f;
constexpr int kBodies = 1000;

struct TrackedScene {
  engine::World world;
  std::vector<Transform*> targets;
  std::vector<Vec3> homes;
  std::vector<PositionTracker*> trackers;
  float t = 0;

  // withAttach: each body carries a palm point 5 cm in front of its centre, and each tracker
  // pulls that point (the hand and held-object case: the force goes in at that point).
  explicit TrackedScene(bool withTrackers, bool withAttach = false) {
    world.addSystem<engine::PhysicsWorld>(world);
    world.time().setFixedDeltaTime(kStep);
    const int side = 32;
    for (int i = 0; i < kBodies; ++i) {
      const Vec3 home{static_cast<float>(i % side), 1.0f, static_cast<float>(i / side)};
      GameObject& g = world.scene().createObject("Body");
      g.transform().setPosition(home);
      g.addComponent<engine::SphereCollider>().setRadius(0.1f);
      auto& rb = g.addComponent<engine::Rigidbody>();
      GameObject& target = world.scene().createObject("Target");
      target.transform().setPosition(home);
      targets.push_back(&target.transform());
      homes.push_back(home);
      Transform* palm = nullptr;
      if (withAttach) {
        GameObject& p = world.scene().createObject("Palm", &g.transform());
        p.transform().setLocalPosition({0, 0, 0.05f});
        palm = &p.transform();
      }
      if (withTrackers) {
        auto& pt = g.addComponent<PositionTracker>();
        pt.TransTarget = &target.transform();
        if (palm) pt.Attach = palm;
        trackers.push_back(&pt);
      } else {
        rb.setUseGravity(false);
        rb.setAngularDrag(0);
        rb.setVelocity({0.3f, 0, 0});
        rb.setAngularVelocity({0, 0.3f, 0});
      }
    }
    for (int i = 0; i < 30; ++i) frame();  // first updates, body creation, transients
  }

  // Each target circles its home (0.2 m, 1 rad/s, phase per body) and turns about y.
  void moveTargets() {
    for (size_t i = 0; i < targets.size(); ++i) {
      const float a = t + 0.1f * static_cast<float>(i);
      targets[i]->setPositionAndRotation(homes[i] + Vec3{0.2f * std::cos(a), 0.1f * std::sin(a), 0.2f * std::sin(a)},
                                         engine::Quat::angleAxis(20.0f * std::sin(a), Vec3::up()));
    }
    t += kStep;
  }

  void frame() {
    moveTargets();
    world.frame(kStep);
  }
};

using Clock = std::chrono::steady_clock;

// Arg 0: trackers on the body origin; arg 1: trackers with an attach point.
void BM_TrackersVsBareStep(benchmark::State& state) {
  TrackedScene bare(false, state.range(0) != 0);
  TrackedScene tracked(true, state.range(0) != 0);
  double bareNs = 0, trackedNs = 0;
  uint64_t allocs = 0, bareAllocs = 0;
  const uint64_t steps0 = tracked.world.time().physicsStepCount();
  for (auto _ : state) {
    const uint64_t a0 = zovbench::allocationCount();
    const auto t0 = Clock::now();
    bare.frame();
    const auto t1 = Clock::now();
    const uint64_t a1 = zovbench::allocationCount();
    tracked.frame();
    const auto t2 = Clock::now();
    const uint64_t a2 = zovbench::allocationCount();
    const double br = std::chrono::duration<double, std::nano>(t1 - t0).count();
    bareNs += br;
    const double tr = std::chrono::duration<double, std::nano>(t2 - t1).count();
    trackedNs += tr;
    bareAllocs += a1 - a0;
    allocs += a2 - a1;
    state.SetIterationTime(tr * 1e-9);
  }
  const double steps = static_cast<double>(tracked.world.time().physicsStepCount() - steps0);
  const double n = steps > 0 ? steps : 1;
  state.counters["bare_us_per_step"] = bareNs / n * 1e-3;
  state.counters["tracked_us_per_step"] = trackedNs / n * 1e-3;
  state.counters["ratio_to_bare"] = bareNs > 0 ? trackedNs / bareNs : 0;
  state.counters["tracker_ns_per_body"] = (trackedNs - bareNs) / n / kBodies;
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / n;
  state.counters["bare_allocs_per_step"] = static_cast<double>(bareAllocs) / n;
}

// UpdateTracker alone over the 1,000 trackers, called directly between untimed target moves.
// No physics step runs here (the forces only accumulate), so this is the tracker's own cost
// without the host's dispatch.
void BM_TrackerUpdateOnly(benchmark::State& state) {
  TrackedScene tracked(true);
  double ns = 0;
  uint64_t allocs = 0;
  for (auto _ : state) {
    tracked.moveTargets();
    const uint64_t a0 = zovbench::allocationCount();
    const auto t0 = Clock::now();
    for (PositionTracker* pt : tracked.trackers) pt->UpdateTracker();
    const auto t1 = Clock::now();
    allocs += zovbench::allocationCount() - a0;
    const double d = std::chrono::duration<double, std::nano>(t1 - t0).count();
    ns += d;
    state.SetIterationTime(d * 1e-9);
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["update_ns_per_body"] = ns / (it > 0 ? it : 1) / kBodies;
  state.counters["allocs_per_round"] = static_cast<double>(allocs) / (it > 0 ? it : 1);
}

}  // namespace

BENCHMARK(BM_TrackersVsBareStep)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_TrackerUpdateOnly)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_MAIN();
