// Cost of one shot's work beyond its ray: Gun::Shoot (recoil, the 100 m ray, the walk from the
// struck limb up a five-level character chain with its push and the character's event list,
// chambering from the magazine) beside the bare ray cast with the same origin, direction,
// range and mask. Both run in turn within each iteration, so the ratio compares like with like
// on a loaded machine. Effects are left out (their spawned copies are the templates' cost).
// Also reports heap allocations per shot (aim: 0).
#include "bench/support/AllocCounter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "npc/CommonNPCTriggers.h"
#include "weapons/Gun.h"
#include "weapons/GunMagazine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

void BM_GunShotOnACharacter(benchmark::State& state) {
  engine::World w;
  w.time().setFixedDeltaTime(1.0f / 90.0f);
  auto& physics = w.addSystem<engine::PhysicsWorld>(w);
  // Character root (no body) / four nested limbs with bodies; the ray strikes the innermost.
  engine::GameObject& character = w.scene().createObject("Character");
  auto& npc = character.addComponent<CommonNPCTriggers>();
  int told = 0;
  npc.OnNPCShot.add([&told] { ++told; });
  engine::Transform* parent = &character.transform();
  for (int i = 0; i < 4; ++i) {
    engine::GameObject& limb = w.scene().createObject("Limb" + std::to_string(i), parent);
    limb.transform().setPosition({static_cast<float>(i) * 0.5f, 1, 5});
    limb.addComponent<engine::BoxCollider>().setSize({0.3f, 0.3f, 0.3f});
    auto& b = limb.addComponent<engine::Rigidbody>();
    b.setUseGravity(false);
    b.setIsKinematic(true);  // stays in the line of fire for every iteration
    parent = &limb.transform();
  }
  engine::Vec3 aim = parent->position();
  engine::GameObject& g = w.scene().createObject("Gun");
  g.transform().setPosition({aim.x, 1, 0});
  engine::GameObject& muzzle = w.scene().createObject("Barrel", &g.transform());
  muzzle.transform().setLocalPosition({0, 0, 0.2f});
  engine::GameObject& m = w.scene().createObject("Magazine", &g.transform());
  auto& mag = m.addComponent<GunMagazine>();
  mag.rounds = 1 << 30;
  auto& gun = g.addComponent<Gun>();
  gun.barrel = &muzzle.transform();
  gun.magizine = &mag;
  for (int i = 0; i < 3; ++i) w.frame(1.0f / 90.0f);

  const engine::Vec3 origin = muzzle.transform().position();
  const engine::Vec3 dir = muzzle.transform().forward();
  using Clock = std::chrono::steady_clock;
  double shotNs = 0, bareNs = 0;
  const uint64_t allocs0 = zovbench::allocationCount();
  uint64_t bareAllocs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    gun.Shoot();
    const auto t1 = Clock::now();
    const uint64_t a = zovbench::allocationCount();
    engine::RaycastHit hit;
    benchmark::DoNotOptimize(physics.raycast(origin, dir, hit, Gun::kRange, static_cast<uint32_t>(gun.hitLayer)));
    benchmark::DoNotOptimize(hit.collider);
    const auto t2 = Clock::now();
    bareAllocs += zovbench::allocationCount() - a;
    shotNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["allocs_per_shot"] = static_cast<double>(zovbench::allocationCount() - allocs0 - bareAllocs) / n;
  state.counters["told_per_shot"] = told / n;
  state.counters["ns_per_shot"] = shotNs / n;
  state.counters["bare_ns_per_ray"] = bareNs / n;
  state.counters["ratio_to_bare"] = bareNs > 0 ? shotNs / bareNs : 0;
}

}  // namespace

BENCHMARK(BM_GunShotOnACharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
