// Per-step cost of one body carrying N box colliders (each on a child object), through our
// layer and, in the same run, Bullet alone stepping the same compound. The per-step cost must
// grow linearly with N: `ratio_to_bare` stays flat over the rows, and `us_per_collider` (our
// step time over N) does too. Two cases: the body spinning in free space (our per-collider
// bookkeeping alone), and the body resting on a floor (every child in contact).
#include "bench/support/AllocCounter.h"
#include "engine/physics/BulletReferenceScene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace engine;

namespace {

// Hears the body's contacts (as a grabbable or a sound on contact would).
class ContactCounter final : public Component {
  ZOV_COMPONENT(ContactCounter)
 public:
  int heard = 0;
  void onContactStay(const Contact&) override { ++heard; }
};

constexpr float kH = 1.0f / 90.0f;
constexpr float kEdge = 0.1f;     // m, each collider's box
constexpr float kSpacing = 0.12f; // m between centres: the boxes do not touch
constexpr int kWarmup = 30;

// Centres of n boxes in a square grid in the x-z plane, centred on the origin.
std::vector<Vec3> gridCentres(int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  std::vector<Vec3> out;
  for (int i = 0; i < n; ++i) {
    const float x = (static_cast<float>(i % side) - 0.5f * static_cast<float>(side - 1)) * kSpacing;
    const float z = (static_cast<float>(i / side) - 0.5f * static_cast<float>(side - 1)) * kSpacing;
    out.push_back({x, 0, z});
  }
  return out;
}

struct Case {
  bool resting;     // on a floor (every child touching) or spinning in free space
  bool sameObject;  // every collider on the body's own object (offset by its centre), or one per child object
  bool heard = false;  // a component on the body's object listens to its contacts
};

Vec3 bodyStart(bool resting) { return resting ? Vec3{0, kEdge * 0.5f, 0} : Vec3{0, 50, 0}; }

void addFloor(World& w) {
  GameObject& floor = w.scene().createObject("Floor");
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<BoxCollider>().setSize({200, 1, 200});
}

double stepOurs(World& w, int steps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) w.frame(kH);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / steps;
}

double stepBare(BulletReferenceScene& s, int steps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) s.step(kH);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / steps;
}

// Ours and Bullet alone stepped in turn, a few steps each per iteration, so that both see the
// same machine load.
void BM_OneBodyManyColliders(benchmark::State& state, Case c) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Vec3> centres = gridCentres(n);

  World w;
  w.addSystem<PhysicsWorld>(w);
  w.time().setFixedDeltaTime(kH);
  if (c.resting) addFloor(w);
  GameObject& body = w.scene().createObject("Body");
  body.transform().setPosition(bodyStart(c.resting));
  Rigidbody& rb = body.addComponent<Rigidbody>();
  if (c.heard) body.addComponent<ContactCounter>();
  rb.setMass(static_cast<float>(n));
  for (const Vec3& p : centres) {
    if (c.sameObject) {
      BoxCollider& box = body.addComponent<BoxCollider>();
      box.setSize({kEdge, kEdge, kEdge});
      box.setCenter(p);
      continue;
    }
    GameObject& part = w.scene().createObject("Part", &body.transform());
    part.transform().setLocalPosition(p);
    part.addComponent<BoxCollider>().setSize({kEdge, kEdge, kEdge});
  }
  if (!c.resting) {
    rb.setUseGravity(false);
    rb.setAngularDrag(0);
    rb.setAngularVelocity({0, 0.5f, 0});
  }

  BulletReferenceScene bare(c.resting ? Vec3{0, -9.81f, 0} : Vec3{});
  if (c.resting) bare.addBox({0, -0.5f, 0}, Quat::identity(), {200, 1, 200}, 0);
  bare.addBoxCompound(bodyStart(c.resting), centres, {kEdge, kEdge, kEdge}, static_cast<float>(n));
  if (!c.resting) bare.setAngularVelocity(0, {0, 0.5f, 0});

  stepOurs(w, kWarmup);
  stepBare(bare, kWarmup);
  double ours = 0, base = 0;
  int rounds = 0;
  const uint64_t steps0 = w.time().physicsStepCount();
  const uint64_t allocs0 = zovbench::allocationCount();
  uint64_t bareAllocs = 0;
  for (auto _ : state) {
    ours += stepOurs(w, 3);
    const uint64_t a = zovbench::allocationCount();
    base += stepBare(bare, 3);
    bareAllocs += zovbench::allocationCount() - a;
    ++rounds;
  }
  const double steps = static_cast<double>(w.time().physicsStepCount() - steps0);
  state.counters["ratio_to_bare"] = ours / base;
  state.counters["us_per_collider"] = ours / rounds / n;
  state.counters["bare_us_per_collider"] = base / rounds / n;
  state.counters["allocs_per_step"] =
      static_cast<double>(zovbench::allocationCount() - allocs0 - bareAllocs) / (steps > 0 ? steps : 1);
}

}  // namespace

BENCHMARK_CAPTURE(BM_OneBodyManyColliders, free, Case{false, false})->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneBodyManyColliders, resting, Case{true, false})->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneBodyManyColliders, free_one_object, Case{false, true})->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneBodyManyColliders, resting_one_object, Case{true, true})->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_OneBodyManyColliders, resting_heard, Case{true, false, true})->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneBodyManyColliders, resting_one_object_heard, Case{true, true, true})->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
