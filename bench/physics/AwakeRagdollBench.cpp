// A world full of characters, every one awake: N ragdolls (15 capsules and a locomotion sphere
// each, D6 joints whose drive targets change every step) among 200 boxes at 10 solver
// iterations and 1/90 s, through our layer and, stepped in turn in the same run, Bullet alone
// on the same bodies, joints, springs and ground. The changing targets keep every ragdoll body
// awake on both sides (the boxes settle and sleep on both).
//   RagdollsAwake/N          one step of each; ratio_to_bare = ours / Bullet's
//   RagdollsAwakeThreads/T   64 ragdolls with T solver threads; ratio_to_bare_single_core =
//                            ours with T threads / Bullet alone on one core
//   QueryRay/N, QuerySphereCast/N, QueryOverlap/N
//                            64 queries per step after each step; ratio_to_bare = our queries /
//                            Bullet's own queries on our world's Bullet objects at the same moment
//                            (BulletQueryBaseline), ratio_to_twin = ours / Bullet's queries on its
//                            twin world (whose ragdolls Bullet's springs drive: other poses)
// Every benchmark also reports allocs_per_step (our side, steady state), awake_fraction (our
// bodies awake at the end) and pose_hash (low 32 bits of an FNV-1a hash of our poses: equal
// figures across runs mean bit-identical runs).
#include "bench/support/AllocCounter.h"
#include "bench/physics/PositionHash.h"
#include "engine/physics/BulletQueryBaseline.h"
#include "engine/physics/BulletReferenceScene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;
constexpr int kIterations = 10;
constexpr int kWarmup = 90;  // 1 s: the ragdolls have fallen onto the floor and swing
constexpr int kBoxes = 200;
constexpr float kDriveSpring = 300, kDriveDamper = 10, kBoneMass = 3, kSphereMass = 5, kSphereRadius = 0.15f;

struct Bone {
  Vec3 center;
  float radius, height;
  int parent;
  Vec3 anchor;  // world, at spawn, upright
};

// 15 capsules: pelvis, spine, chest, neck, head, two arms of three, two legs of two.
const std::vector<Bone>& humanoid() {
  static const std::vector<Bone> bones = [] {
    std::vector<Bone> b = {
        {{0, 1.0f, 0}, 0.12f, 0.25f, -1, {}},           {{0, 1.2f, 0}, 0.12f, 0.2f, 0, {0, 1.1f, 0}},
        {{0, 1.4f, 0}, 0.14f, 0.25f, 1, {0, 1.3f, 0}},   {{0, 1.57f, 0}, 0.05f, 0.12f, 2, {0, 1.52f, 0}},
        {{0, 1.72f, 0}, 0.1f, 0.2f, 3, {0, 1.63f, 0}},
    };
    for (float side : {-1.0f, 1.0f}) {
      const int up = static_cast<int>(b.size());
      b.push_back({{0.22f * side, 1.35f, 0}, 0.05f, 0.28f, 2, {0.22f * side, 1.49f, 0}});
      b.push_back({{0.22f * side, 1.07f, 0}, 0.045f, 0.26f, up, {0.22f * side, 1.2f, 0}});
      b.push_back({{0.22f * side, 0.88f, 0}, 0.04f, 0.12f, up + 1, {0.22f * side, 0.94f, 0}});
    }
    for (float side : {-1.0f, 1.0f}) {
      const int thigh = static_cast<int>(b.size());
      b.push_back({{0.1f * side, 0.7f, 0}, 0.07f, 0.4f, 0, {0.1f * side, 0.9f, 0}});
      b.push_back({{0.1f * side, 0.3f, 0}, 0.06f, 0.4f, thigh, {0.1f * side, 0.5f, 0}});
    }
    return b;
  }();
  return bones;
}

// Ragdolls on an 8-wide grid, lying on their backs just above the floor; boxes beside them.
Vec3 ragdollOrigin(int i) { return {static_cast<float>(i % 8) * 2.5f - 9, 0.25f, static_cast<float>(i / 8) * 2.5f - 4}; }
const Quat kLying = Quat::angleAxis(90, Vec3::right());
Vec3 lying(const Vec3& p) { return kLying * p; }
Vec3 boxSpot(int i) { return {static_cast<float>(i % 20) * 1.25f - 12.4f, 0.25f, static_cast<float>(i / 20) * 1.25f - 26.2f}; }
const Vec3 kSphereSpot{0, 0.7f, 0.25f};  // below the pelvis, upright frame

// The drive target of joint j at step k (rad about x, y, z): a slow swing, different per joint.
Vec3 driveTarget(size_t j, int k) {
  const float t = static_cast<float>(k) * kH * 2.0f + static_cast<float>(j) * 0.7f;
  return {0.5f * std::sin(t), 0.3f * std::sin(1.3f * t), 0.3f * std::cos(0.9f * t)};
}

struct Ours {
  World w;
  PhysicsWorld* phys = nullptr;
  std::vector<Rigidbody*> bodies;
  std::vector<ConfigurableJoint*> joints;
  int step = 0;

  Ours(int ragdolls, int threads) {
    phys = &w.addSystem<PhysicsWorld>(w);
    phys->setDefaultSolverIterations(kIterations);
    phys->setThreadCount(threads);
    w.time().setFixedDeltaTime(kH);
    PhysicMaterial m;  // Bullet alone multiplies sqrt(0.6) by sqrt(0.6)
    m.dynamicFriction = std::sqrt(0.6f);
    m.frictionCombine = PhysicMaterialCombine::Multiply;
    GameObject& floor = w.scene().createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().setSize({100, 1, 100});
    floor.getComponent<BoxCollider>()->setMaterial(m);
    for (int i = 0; i < kBoxes; ++i) {
      GameObject& g = w.scene().createObject("Box");
      g.transform().setPosition(boxSpot(i));
      auto& c = g.addComponent<BoxCollider>();
      c.setSize({0.5f, 0.5f, 0.5f});
      c.setMaterial(m);
      bodies.push_back(&g.addComponent<Rigidbody>());
      bodies.back()->setMaxAngularVelocity(1e6f);
    }
    for (int r = 0; r < ragdolls; ++r) {
      std::vector<Rigidbody*> bones;
      const auto joint = [&](GameObject& g, Rigidbody* parent, const Vec3& anchorOffset) {
        auto& j = g.addComponent<ConfigurableJoint>();
        j.setConnectedBody(parent);
        j.setAnchor(anchorOffset);
        j.xMotion = j.yMotion = j.zMotion = ConfigurableJointMotion::Locked;
        j.angularXMotion = j.angularYMotion = j.angularZMotion = ConfigurableJointMotion::Limited;
        j.lowAngularXLimit.limit = -45;
        j.highAngularXLimit.limit = 45;
        j.angularYLimit.limit = 45;
        j.angularZLimit.limit = 45;
        j.rotationDriveMode = RotationDriveMode::Slerp;
        j.slerpDrive = {kDriveSpring, kDriveDamper, 1e9f};
        joints.push_back(&j);
      };
      for (const Bone& b : humanoid()) {
        GameObject& g = w.scene().createObject("Bone");
        g.transform().setPositionAndRotation(ragdollOrigin(r) + lying(b.center), kLying);
        auto& cap = g.addComponent<CapsuleCollider>();
        cap.setRadius(b.radius);
        cap.setHeight(b.height);
        cap.setMaterial(m);
        auto& rb = g.addComponent<Rigidbody>();
        rb.setMass(kBoneMass);
        rb.setMaxAngularVelocity(1e6f);
        // Bullet alone takes a capsule's inertia from its bounding box: the same bodies.
        const float lx = 2 * b.radius, ly = b.height;
        rb.setInertiaTensor(Vec3{ly * ly + lx * lx, lx * lx + lx * lx, ly * ly + lx * lx} * (kBoneMass / 12));
        rb.setInertiaTensorRotation(Quat::identity());
        bones.push_back(&rb);
        bodies.push_back(&rb);
        if (b.parent >= 0) joint(g, bones[static_cast<size_t>(b.parent)], b.anchor - b.center);
      }
      GameObject& s = w.scene().createObject("LocomotionSphere");
      s.transform().setPositionAndRotation(ragdollOrigin(r) + lying(kSphereSpot), kLying);
      auto& sc = s.addComponent<SphereCollider>();
      sc.setRadius(kSphereRadius);
      sc.setMaterial(m);
      auto& srb = s.addComponent<Rigidbody>();
      srb.setMass(kSphereMass);
      srb.setMaxAngularVelocity(1e6f);
      const float i = 0.4f * kSphereMass * kSphereRadius * kSphereRadius;
      srb.setInertiaTensor({i, i, i});
      srb.setInertiaTensorRotation(Quat::identity());
      bodies.push_back(&srb);
      joint(s, bones[0], humanoid()[0].center - kSphereSpot);
    }
  }
  void frame() {
    for (size_t j = 0; j < joints.size(); ++j) {
      const Vec3 a = driveTarget(j, step) * (180.0f / 3.14159265f);
      joints[j]->targetRotation = Quat::euler(a.x, a.y, a.z);
    }
    ++step;
    w.frame(kH);
  }
  uint64_t hash() const {
    std::vector<Vec3> ps;
    for (const Rigidbody* b : bodies) ps.push_back(b->transform().position());
    return zovbench::hashPositions(ps);
  }
  double awakeFraction() const {
    int awake = 0;
    for (const Rigidbody* b : bodies) awake += b->isSleeping() ? 0 : 1;
    return static_cast<double>(awake) / static_cast<double>(bodies.size());
  }
};

struct Bare {
  BulletReferenceScene s{{0, -9.81f, 0}, kIterations};
  std::vector<int> joints;
  int step = 0;

  explicit Bare(int ragdolls) {
    s.addBox({0, -0.5f, 0}, Quat::identity(), {100, 1, 100}, 0);
    for (int i = 0; i < kBoxes; ++i) s.addBox(boxSpot(i), Quat::identity(), {0.5f, 0.5f, 0.5f}, 1);
    for (int r = 0; r < ragdolls; ++r) {
      std::vector<int> ids;
      for (const Bone& b : humanoid()) {
        ids.push_back(s.addCapsule(ragdollOrigin(r) + lying(b.center), kLying.normalized(), b.radius, b.height, kBoneMass));
        if (b.parent >= 0)
          joints.push_back(s.addJoint(ids.back(), ids[static_cast<size_t>(b.parent)], ragdollOrigin(r) + lying(b.anchor),
                                      45, kDriveSpring, kDriveDamper));
      }
      const int sphere = s.addSphere(ragdollOrigin(r) + lying(kSphereSpot), kSphereRadius, kSphereMass);
      joints.push_back(s.addJoint(sphere, ids[0], ragdollOrigin(r) + lying(humanoid()[0].center), 45, kDriveSpring,
                                  kDriveDamper));
    }
  }
  void frame() {
    for (size_t j = 0; j < joints.size(); ++j) s.setJointTarget(joints[j], driveTarget(j, step));
    ++step;
    s.step(kH);
  }
};

using Clock = std::chrono::steady_clock;
template <class F>
double timedNs(F&& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// The ratio is the median of the per-step ratios: a burst of load from other jobs on the machine
// spoils a few step pairs instead of the whole sum (the ratio of the sums is reported too).
void report(benchmark::State& state, const Ours& ours, double oursNs, double bareNs, uint64_t allocs, int steps,
            const char* ratioName, std::vector<double>& ratios) {
  const double n = steps > 0 ? steps : 1;
  state.counters["ours_ms"] = oursNs / n * 1e-6;
  state.counters["bare_ms"] = bareNs / n * 1e-6;
  std::sort(ratios.begin(), ratios.end());
  state.counters[ratioName] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["ratio_of_sums"] = bareNs > 0 ? oursNs / bareNs : 0;
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / n;
  state.counters["awake_fraction"] = ours.awakeFraction();
  state.counters["pose_hash"] = static_cast<double>(ours.hash() & 0xffffffffu);
}

// Both sides step in turn (which goes first alternates), so a burst of machine load hits both.
void stepBoth(benchmark::State& state, int ragdolls, int threads, const char* ratioName) {
  Ours ours(ragdolls, threads);
  Bare bare(ragdolls);
  for (int i = 0; i < kWarmup; ++i) {
    ours.frame();
    bare.frame();
  }
  double oursNs = 0, bareNs = 0;
  uint64_t allocs = 0;
  int steps = 0;
  std::vector<double> ratios;
  ratios.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    double o = 0, b = 0;
    const auto runOurs = [&] {
      const uint64_t a0 = zovbench::allocationCount();
      o = timedNs([&] { ours.frame(); });
      allocs += zovbench::allocationCount() - a0;
    };
    if (steps % 2 == 0) {
      runOurs();
      b = timedNs([&] { bare.frame(); });
    } else {
      b = timedNs([&] { bare.frame(); });
      runOurs();
    }
    oursNs += o;
    bareNs += b;
    if (b > 0) ratios.push_back(o / b);
    ++steps;
    state.SetIterationTime(o * 1e-9);
  }
  report(state, ours, oursNs, bareNs, allocs, steps, ratioName, ratios);
}

void BM_RagdollsAwake(benchmark::State& state) {
  stepBoth(state, static_cast<int>(state.range(0)), 1, "ratio_to_bare");
}
void BM_RagdollsAwakeThreads(benchmark::State& state) {
  stepBoth(state, 64, static_cast<int>(state.range(0)), "ratio_to_bare_single_core");
}

enum class Query { Ray, SphereCast, Overlap };
constexpr int kQueriesPerStep = 64;

// Query q of a step: rays and sweeps from 3 m up, slanting down through the ragdoll field;
// overlaps of 0.5 m spheres near the floor.
void queryPose(int q, int k, Vec3& origin, Vec3& dir) {
  const float a = static_cast<float>(q) * 2.39996f + static_cast<float>(k) * 0.01f;
  origin = {std::cos(a) * 9.0f, 3.0f, std::sin(a) * 5.0f};
  dir = Vec3{-std::cos(a) * 0.5f, -1.0f, -std::sin(a) * 0.3f}.normalized();
}

void BM_Query(benchmark::State& state, Query kind) {
  const int ragdolls = static_cast<int>(state.range(0));
  Ours ours(ragdolls, 1);
  Bare bare(ragdolls);
  for (int i = 0; i < kWarmup; ++i) {
    ours.frame();
    bare.frame();
  }
  std::vector<Collider*> found;
  found.reserve(256);
  BulletQueryBaseline own(*ours.phys);
  double oursNs = 0, bareNs = 0, twinNs = 0;
  uint64_t allocs = 0;
  int steps = 0, hitsOurs = 0, hitsBare = 0, hitsOwn = 0;
  std::vector<double> ratios, twinRatios, orderedRatios;
  ratios.reserve(static_cast<size_t>(state.max_iterations));
  twinRatios.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    ours.frame();
    bare.frame();
    const auto oursQueries = [&] {
      for (int q = 0; q < kQueriesPerStep; ++q) {
        Vec3 o, d;
        queryPose(q, steps, o, d);
        RaycastHit hit;
        if (kind == Query::Ray)
          hitsOurs += ours.phys->raycast(o, d, hit, 10.0f, kAllLayers) ? 1 : 0;
        else if (kind == Query::SphereCast)
          hitsOurs += ours.phys->sphereCast(o, 0.2f, d, hit, 10.0f, kAllLayers) ? 1 : 0;
        else
          hitsOurs += ours.phys->overlapSphere(o + d * 2.8f, 0.5f, found);
      }
    };
    const auto bareQueries = [&] {
      for (int q = 0; q < kQueriesPerStep; ++q) {
        Vec3 o, d;
        queryPose(q, steps, o, d);
        if (kind == Query::Ray)
          hitsBare += bare.s.raycast(o, d, 10.0f, nullptr) ? 1 : 0;
        else if (kind == Query::SphereCast)
          hitsBare += bare.s.sphereCast(o, 0.2f, d, 10.0f, nullptr) ? 1 : 0;
        else
          hitsBare += bare.s.overlapSphere(o + d * 2.8f, 0.5f);
      }
    };
    const auto ownQueries = [&] {
      for (int q = 0; q < kQueriesPerStep; ++q) {
        Vec3 o, d;
        queryPose(q, steps, o, d);
        if (kind == Query::Ray)
          hitsOwn += own.raycast(o, d, 10.0f) ? 1 : 0;
        else if (kind == Query::SphereCast)
          hitsOwn += own.sphereCast(o, 0.2f, d, 10.0f) ? 1 : 0;
        else
          hitsOwn += own.overlapSphere(o + d * 2.8f, 0.5f);
      }
    };
    double o = 0;
    const auto runOurs = [&] {
      const uint64_t a0 = zovbench::allocationCount();
      o = timedNs(oursQueries);
      allocs += zovbench::allocationCount() - a0;
    };
    // Bullet's own queries on our world go first every other step: whichever runs first after
    // the step meets a cold cache.
    double b = 0;
    if (steps % 2 == 0) {
      runOurs();
      b = timedNs(ownQueries);
    } else {
      b = timedNs(ownQueries);
      runOurs();
    }
    const double t = timedNs(bareQueries);
    oursNs += o;
    bareNs += b;
    twinNs += t;
    if (b > 0) ratios.push_back(o / b);
    orderedRatios.push_back(b > 0 ? o / b : 1.0);
    if (t > 0) twinRatios.push_back(o / t);
    ++steps;
    state.SetIterationTime(o * 1e-9);
  }
  report(state, ours, oursNs, bareNs, allocs, steps, "ratio_to_bare", ratios);
  // Whichever side queries first after the step meets a cold cache, so the per-step ratios fall
  // in two groups by order: the median of each, combined, counts both orders alike.
  std::vector<double> firstOurs, firstOwn;
  for (size_t i = 0; i < orderedRatios.size(); ++i) (i % 2 == 0 ? firstOurs : firstOwn).push_back(orderedRatios[i]);
  const auto medianOf = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["ratio_to_bare"] = std::sqrt(medianOf(firstOurs) * medianOf(firstOwn));
  const double n = steps > 0 ? steps : 1;
  std::sort(twinRatios.begin(), twinRatios.end());
  state.counters["ratio_to_twin"] = twinRatios.empty() ? 0 : twinRatios[twinRatios.size() / 2];
  state.counters["twin_ms"] = twinNs / n * 1e-6;
  state.counters["hits_ours_per_step"] = static_cast<double>(hitsOurs) / n;
  state.counters["hits_bare_per_step"] = static_cast<double>(hitsOwn) / n;
  state.counters["hits_twin_per_step"] = static_cast<double>(hitsBare) / n;
}

void BM_QueryRay(benchmark::State& s) { BM_Query(s, Query::Ray); }
void BM_QuerySphereCast(benchmark::State& s) { BM_Query(s, Query::SphereCast); }
void BM_QueryOverlap(benchmark::State& s) { BM_Query(s, Query::Overlap); }

constexpr int kMeasured = 180;
BENCHMARK(BM_RagdollsAwake)->Arg(16)->Arg(32)->Arg(64)->Iterations(kMeasured)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RagdollsAwakeThreads)->Arg(1)->Arg(2)->Arg(4)->Iterations(kMeasured)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryRay)->Arg(16)->Arg(64)->Iterations(kMeasured)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuerySphereCast)->Arg(64)->Iterations(kMeasured)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryOverlap)->Arg(64)->Iterations(kMeasured)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
