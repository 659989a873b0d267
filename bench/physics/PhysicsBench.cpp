// Per-step cost of standard scenes through our physics layer and, in the same run, of Bullet
// alone stepping the same bodies; the ratio is printed at the end, with the heap allocations
// per steady-state step of our layer (a replaced global operator new counts them). Ragdolls,
// every one awake, are measured by AwakeRagdollBench.cpp.
#include "bench/physics/PositionHash.h"
#include "engine/physics/BulletReferenceScene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

namespace {
size_t gAllocations = 0;
bool gTrap = false;  // debugging aid: abort on an allocation inside a measured step
}

// The replaced operators pair malloc with free by design; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
  ++gAllocations;
  if (gTrap) std::abort();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) {
  ++gAllocations;
  const size_t al = static_cast<size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;
constexpr int kWarmup = 450;   // 5 s: the piles have landed and mostly settled
constexpr int kMeasured = 270;

struct BoxSpec {
  Vec3 position;
  Quat rotation;
};

// A loose pile: 1,000 boxes dropped in a 10 x 10 grid of columns, each box slightly turned.
std::vector<BoxSpec> pileScene() {
  std::vector<BoxSpec> out;
  for (int i = 0; i < 1000; ++i) {
    const int x = i % 10, z = (i / 10) % 10, y = i / 100;
    // Spaced so that no two boxes overlap at the start (a turned box is up to 1.42 m wide).
    out.push_back({{x * 1.5f - 7 + 0.2f * (y % 2), 0.8f + y * 1.5f, z * 1.5f - 7},
                   Quat::euler(0, static_cast<float>((i * 37) % 90), static_cast<float>((i * 11) % 7))});
  }
  return out;
}

// A stack: a wall 20 boxes wide and 10 high, resting.
std::vector<BoxSpec> stackScene() {
  std::vector<BoxSpec> out;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) out.push_back({{x * 1.0f - 10, 0.5f + y * 1.0f, 0}, Quat::identity()});
  return out;
}

// One measured step each, kept out of line so a profiler can count exactly the measured steps
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredStep*').
__attribute__((noinline)) void measuredStep(World& w) { w.frame(kH); }
__attribute__((noinline)) void measuredStep(BulletReferenceScene& s) { s.step(kH); }

std::map<std::string, double> gMsPerStep;
std::map<std::string, double> gAllocsPerStep;
std::map<std::string, uint64_t> gPoseHash;

// The scene through our layer (returns the floor).
GameObject& buildOurs(World& w, const std::vector<BoxSpec>& boxes) {
  w.addSystem<PhysicsWorld>(w);
  w.time().setFixedDeltaTime(kH);
  PhysicMaterial m;  // the reference's friction arithmetic: sqrt(0.6) * sqrt(0.6)
  m.dynamicFriction = std::sqrt(0.6f);
  m.frictionCombine = PhysicMaterialCombine::Multiply;
  GameObject& floor = w.scene().createObject("Floor");
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<BoxCollider>().setSize({100, 1, 100});
  floor.getComponent<BoxCollider>()->setMaterial(m);
  for (const BoxSpec& b : boxes) {
    GameObject& g = w.scene().createObject("Box");
    g.transform().setPositionAndRotation(b.position, b.rotation);
    g.addComponent<BoxCollider>().setMaterial(m);
    g.addComponent<Rigidbody>().setMaxAngularVelocity(1e6f);  // the reference has no cap
  }
  return floor;
}

void buildBullet(BulletReferenceScene& s, const std::vector<BoxSpec>& boxes) {
  s.addBox({0, -0.5f, 0}, Quat::identity(), {100, 1, 100}, 0);
  // The same rotation bits our transforms hand to Bullet (a root stores its rotation normalized once).
  for (const BoxSpec& b : boxes) s.addBox(b.position, b.rotation.normalized(), {1, 1, 1}, 1);
}

std::vector<Vec3> oursPositions(World& w, const GameObject& floor) {
  std::vector<Vec3> ps;
  for (GameObject* g : w.scene().roots())
    if (g != &floor) ps.push_back(g->transform().position());
  return ps;
}

void runOurs(benchmark::State& state, const std::vector<BoxSpec>& boxes, const std::string& name) {
  World w;
  GameObject& floor = buildOurs(w, boxes);
  for (int i = 0; i < kWarmup; ++i) w.frame(kH);
  double total = 0;
  size_t allocs = 0;
  int steps = 0;
  for (auto _ : state) {
    const size_t a0 = gAllocations;
    gTrap = std::getenv("ZOV_TRAP_ALLOC") != nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    measuredStep(w);
    gTrap = false;
    const auto t1 = std::chrono::steady_clock::now();
    allocs += gAllocations - a0;
    total += std::chrono::duration<double, std::milli>(t1 - t0).count();
    ++steps;
  }
  // Several rounds run (see main); the fastest round is the least disturbed by other load.
  gMsPerStep[name] = gMsPerStep.count(name) ? std::min(gMsPerStep[name], total / steps) : total / steps;
  gAllocsPerStep[name] = static_cast<double>(allocs) / steps;
  state.counters["allocs/step"] = static_cast<double>(allocs) / steps;
  gPoseHash[name] = zovbench::hashPositions(oursPositions(w, floor));
}

void runBullet(benchmark::State& state, const std::vector<BoxSpec>& boxes, const std::string& name) {
  BulletReferenceScene s;
  buildBullet(s, boxes);
  for (int i = 0; i < kWarmup; ++i) s.step(kH);
  double total = 0;
  size_t allocs = 0;
  int steps = 0;
  for (auto _ : state) {
    const size_t a0 = gAllocations;
    const auto t0 = std::chrono::steady_clock::now();
    measuredStep(s);
    const auto t1 = std::chrono::steady_clock::now();
    allocs += gAllocations - a0;
    total += std::chrono::duration<double, std::milli>(t1 - t0).count();
    ++steps;
  }
  // Several rounds run (see main); the fastest round is the least disturbed by other load.
  gMsPerStep[name] = gMsPerStep.count(name) ? std::min(gMsPerStep[name], total / steps) : total / steps;
  gAllocsPerStep[name] = static_cast<double>(allocs) / steps;
  state.counters["allocs/step"] = static_cast<double>(allocs) / steps;
  std::vector<Vec3> ps;
  for (int i = 1; i < s.bodyCount(); ++i) ps.push_back(s.position(i));
  gPoseHash[name] = zovbench::hashPositions(ps);
}

// Both sides in one loop, one step each in turn (which goes first alternates): step k of our
// layer does the same work as step k of Bullet alone (the poses stay bit-identical), so each
// pair's time ratio is a like-for-like sample, and a burst of machine load spoils a few
// samples instead of a whole round. Prints the median and the quartiles of the ratios.
void interleaved(const char* scene, const std::vector<BoxSpec>& boxes, int steps) {
  World w;
  GameObject& floor = buildOurs(w, boxes);
  BulletReferenceScene s;
  buildBullet(s, boxes);
  for (int i = 0; i < kWarmup; ++i) {
    w.frame(kH);
    s.step(kH);
  }
  std::vector<double> ratios;
  ratios.reserve(static_cast<size_t>(steps));
  using Clock = std::chrono::steady_clock;
  for (int k = 0; k < steps; ++k) {
    double ours = 0, bullet = 0;
    for (int side = 0; side < 2; ++side) {
      const bool oursNow = (side == 0) == (k % 2 == 0);
      const auto t0 = Clock::now();
      if (oursNow)
        measuredStep(w);
      else
        measuredStep(s);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      (oursNow ? ours : bullet) = ms;
    }
    ratios.push_back(ours / bullet);
  }
  std::vector<Vec3> bulletPs;
  for (int i = 1; i < s.bodyCount(); ++i) bulletPs.push_back(s.position(i));
  const bool same = zovbench::hashPositions(oursPositions(w, floor)) == zovbench::hashPositions(bulletPs);
  std::sort(ratios.begin(), ratios.end());
  const auto at = [&](double q) { return ratios[static_cast<size_t>(q * static_cast<double>(ratios.size() - 1))]; };
  std::printf("%-7s %6.3f  (quartiles %.3f .. %.3f over %d step pairs)  same poses %s\n", scene, at(0.5), at(0.25),
              at(0.75), steps, same ? "yes" : "no");
}

void BM_Pile_Ours(benchmark::State& s) { runOurs(s, pileScene(), "pile/ours"); }
void BM_Pile_Bullet(benchmark::State& s) { runBullet(s, pileScene(), "pile/bullet"); }
void BM_Stack_Ours(benchmark::State& s) { runOurs(s, stackScene(), "stack/ours"); }
void BM_Stack_Bullet(benchmark::State& s) { runBullet(s, stackScene(), "stack/bullet"); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Rounds alternate Bullet alone and our layer, so a burst of machine load hits both; the
  // fastest round of each counts.
  // ZOV_BENCH_ROUNDS=1 gives one round (for profilers); 3 by default.
  const char* roundsEnv = std::getenv("ZOV_BENCH_ROUNDS");
  const int rounds = roundsEnv ? std::clamp(std::atoi(roundsEnv), 1, 10) : 3;
  for (int round = 0; round < rounds; ++round) {
    benchmark::RegisterBenchmark("Pile/Bullet", BM_Pile_Bullet)->Iterations(kMeasured)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Pile/Ours", BM_Pile_Ours)->Iterations(kMeasured)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stack/Bullet", BM_Stack_Bullet)->Iterations(kMeasured)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stack/Ours", BM_Stack_Ours)->Iterations(kMeasured)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nscene   bullet ms/step  ours ms/step  ratio  allocs/step (ours, bullet)  same poses\n");
  for (const char* scene : {"pile", "stack"}) {
    const std::string b = std::string(scene) + "/bullet", o = std::string(scene) + "/ours";
    if (!gMsPerStep.count(b) || !gMsPerStep.count(o)) continue;
    std::printf("%-7s %14.3f %13.3f %6.3f  %.2f, %.2f %24s\n", scene, gMsPerStep[b], gMsPerStep[o],
                gMsPerStep[o] / gMsPerStep[b], gAllocsPerStep[o], gAllocsPerStep[b],
                !gPoseHash.count(o) ? "-" : gPoseHash[o] == gPoseHash[b] ? "yes" : "no");
  }
  // ZOV_BENCH_INTERLEAVED=0 leaves it out.
  if (const char* e = std::getenv("ZOV_BENCH_INTERLEAVED"); !e || std::atoi(e) != 0) {
    std::printf("\nstepped in turn: median ratio of our step to Bullet's\n");
    interleaved("pile", pileScene(), rounds * kMeasured);
    interleaved("stack", stackScene(), rounds * kMeasured);
  }
  return 0;
}
