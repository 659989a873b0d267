// Both tracker kinds in every configuration the game uses (attach points, local mode under a
// turned parent, mass scaling, force and torque masks, strength, the snap, the half z-axis
// torque, a designer-set compared orientation, rotation or position off, toggling Active),
// chasing moving targets side by side. Meant as a determinism check for changes to the
// trackers: pose_hash_lo / pose_hash_hi are a 64-bit FNV-1a hash (two 32-bit halves, exact as
// counters) over the bits of every body's pose and velocities and every tracker's read-backs
// after a fixed 400 steps of a fresh scene, the same on every run of the same build. The timed
// part steps the same scene against its bodies with no trackers (ratio_to_bare; the bare bodies
// float still without gravity, so the ratio includes the motion the trackers cause).
#include "bench/support/AllocCounter.h"
#include "core/PositionTracker.h"
#include "core/TransformTracker.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

constexpr float kStep = 1.0f / 90.0f;
constexpr int kCopies = 8;  // of each configuration, each with its own phase

struct Rig {
  GameObject* body;
  Transform* target;
  Transform* attach;  // null when the configuration has none
  Transform* axis;    // the ignoreTransformAxis transform, or null
  Vec3 home;
  float phase;
};

// One configuration: whether it needs an attach point, a turned parent, an axis transform, and
// how the tracker is set up (null: bare body, no tracker).
struct Config {
  bool attach, parent, axis;
  std::function<void(GameObject&, const Rig&)> setup;
};

std::vector<Config> configs(bool withTrackers) {
  auto pt = [withTrackers](std::function<void(PositionTracker&)> f) -> std::function<void(GameObject&, const Rig&)> {
    if (!withTrackers) return nullptr;
    return [f](GameObject& g, const Rig& r) {
      auto& t = g.addComponent<PositionTracker>();
      t.TransTarget = r.target;
      if (r.attach) t.Attach = r.attach;
      if (r.axis) t.ignoreTransformAxis = r.axis;
      f(t);
    };
  };
  auto tt = [withTrackers](std::function<void(TransformTracker&)> f) -> std::function<void(GameObject&, const Rig&)> {
    if (!withTrackers) return nullptr;
    return [f](GameObject& g, const Rig& r) {
      auto& t = g.addComponent<TransformTracker>();
      t.target = r.target;
      if (r.attach) t.attach = r.attach;
      if (r.axis) t.ignoreTransformAxis = r.axis;
      f(t);
    };
  };
  return {
      {false, false, false, pt([](PositionTracker&) {})},
      {true, false, false, pt([](PositionTracker&) {})},
      {false, true, false, pt([](PositionTracker& t) { t.Local = true; })},
      {true, true, false, pt([](PositionTracker& t) { t.Local = true; })},
      {false, false, false, pt([](PositionTracker& t) { t.massRelative = true; t.PositionProportional = 30; })},
      {false, false, false, pt([](PositionTracker& t) { t.x = false; t.rotY = false; })},
      {true, false, false, pt([](PositionTracker& t) { t.rotX = false; t.rotZ = false; t.z = false; })},
      {true, true, false, pt([](PositionTracker& t) { t.Local = true; t.rotY = false; })},
      {false, false, false, pt([](PositionTracker& t) { t.multiply = 0.5f; t.maxError = 0.12f; })},
      {true, false, true, pt([](PositionTracker& t) { t.Tensor = 0.02f; })},
      {false, false, false, pt([](PositionTracker& t) { t.manualSetQuaternion = true; t.targetQuaternion = Quat::euler(10, 20, 30); })},
      {false, false, false, pt([](PositionTracker& t) { t.TrackRotation = false; })},
      {false, false, false, pt([](PositionTracker& t) { t.TrackPosition = false; t.multiply = 2; })},
      {false, false, false, tt([](TransformTracker&) {})},
      {false, false, false, tt([](TransformTracker& t) { t.massRelative = true; t.positionProportional = 40; })},
      {false, true, false, tt([](TransformTracker& t) { t.local = true; })},
      {true, true, false, tt([](TransformTracker& t) { t.local = true; })},
      {true, false, false, tt([](TransformTracker& t) { t.rotZ = false; t.rotX = false; })},
      {false, false, true, tt([](TransformTracker& t) { t.tensor = 0.03f; })},
      {false, false, false, tt([](TransformTracker& t) { t.trackRotation = false; })},
      {false, false, false, tt([](TransformTracker& t) { t.trackPosition = false; })},
      {false, false, false, tt([](TransformTracker& t) { t.manualSetQuaternion = true; t.targetQuaternion = Quat::euler(-15, 40, 5); })},
  };
}

struct MixedScene {
  engine::World world;
  std::vector<Rig> rigs;
  float t = 0;
  int frames = 0;

  explicit MixedScene(bool withTrackers) {
    world.addSystem<engine::PhysicsWorld>(world);
    world.time().setFixedDeltaTime(kStep);
    const std::vector<Config> cs = configs(withTrackers);
    for (size_t c = 0; c < cs.size(); ++c) {
      for (int k = 0; k < kCopies; ++k) {
        const Vec3 home{2.0f * static_cast<float>(c), 1.5f, 2.0f * static_cast<float>(k)};
        Transform* parent = nullptr;
        if (cs[c].parent) {
          GameObject& p = world.scene().createObject("Parent");
          p.transform().setPositionAndRotation(home + Vec3{0, 0.5f, 0}, Quat::euler(15, 35 + 10.0f * k, -20));
          parent = &p.transform();
        }
        GameObject& g = world.scene().createObject("Body", parent);
        g.transform().setPositionAndRotation(home, Quat::euler(5.0f * k, 10, 0));
        g.addComponent<engine::SphereCollider>().setRadius(0.1f);
        auto& rb = g.addComponent<Rigidbody>();
        rb.setMass(1.0f + 0.25f * static_cast<float>(k));
        GameObject& target = world.scene().createObject("Target", parent);
        target.transform().setPosition(home);
        Rig r{&g, &target.transform(), nullptr, nullptr, home, 0.7f * static_cast<float>(k) + 0.3f * static_cast<float>(c)};
        if (cs[c].attach) {
          GameObject& a = world.scene().createObject("Attach", &g.transform());
          a.transform().setLocalPositionAndRotation({0.04f, -0.02f, 0.06f}, Quat::euler(0, 30, 10));
          r.attach = &a.transform();
        }
        if (cs[c].axis) {
          GameObject& a = world.scene().createObject("Axis");
          a.transform().setRotation(Quat::euler(20, 0, 40));
          r.axis = &a.transform();
        }
        if (cs[c].setup) {
          cs[c].setup(g, r);
        } else {
          rb.setUseGravity(false);
        }
        rigs.push_back(r);
      }
    }
  }

  // Targets circle their homes and turn; every 90 frames they jump by 0.3 m for one second
  // (the snap), and every 60 frames each tracker's Active flips for 5 frames.
  void frame() {
    const bool jumped = (frames / 90) % 2 == 1;
    const bool off = frames % 60 < 5;
    for (Rig& r : rigs) {
      const float a = t * 1.3f + r.phase;
      const Vec3 p = r.home + Vec3{0.15f * std::cos(a), 0.1f * std::sin(2 * a), 0.15f * std::sin(a)} +
                     (jumped ? Vec3{0.3f, 0, 0} : Vec3{});
      const Quat q = Quat::euler(25.0f * std::sin(a), 120.0f * std::sin(0.5f * a), 15.0f * std::cos(a));
      if (r.target->parent()) r.target->setLocalPositionAndRotation(p - r.home, q);
      else r.target->setPositionAndRotation(p, q);
      if (auto* pt = r.body->getComponent<PositionTracker>()) pt->Active = !off;
      if (auto* tt = r.body->getComponent<TransformTracker>()) tt->active = !off;
    }
    world.frame(kStep);
    t += kStep;
    ++frames;
  }
};

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void add(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    for (int i = 0; i < 4; ++i) {
      h ^= (b >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  void add(const Vec3& v) { add(v.x), add(v.y), add(v.z); }
  void add(const Quat& q) { add(q.x), add(q.y), add(q.z), add(q.w); }
};

uint64_t poseHash() {
  MixedScene s(true);
  for (int i = 0; i < 400; ++i) s.frame();
  Fnv f;
  for (const Rig& r : s.rigs) {
    const Rigidbody& rb = *r.body->getComponent<Rigidbody>();
    f.add(rb.position());
    f.add(rb.rotation());
    f.add(rb.velocity());
    f.add(rb.angularVelocity());
    if (auto* pt = r.body->getComponent<PositionTracker>()) {
      f.add(pt->Force), f.add(pt->Torque), f.add(pt->PositionError), f.add(pt->targetQuaternion);
    }
    if (auto* tt = r.body->getComponent<TransformTracker>()) {
      f.add(tt->force), f.add(tt->torque), f.add(tt->positionError), f.add(tt->targetQuaternion);
    }
  }
  return f.h;
}

using Clock = std::chrono::steady_clock;

void BM_MixedTrackers(benchmark::State& state) {
  const uint64_t hash = poseHash();
  MixedScene bare(false);
  MixedScene tracked(true);
  for (int i = 0; i < 30; ++i) bare.frame(), tracked.frame();
  double bareNs = 0, trackedNs = 0;
  uint64_t allocs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bare.frame();
    const auto t1 = Clock::now();
    const uint64_t a0 = zovbench::allocationCount();
    tracked.frame();
    allocs += zovbench::allocationCount() - a0;
    const auto t2 = Clock::now();
    bareNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    const double tr = std::chrono::duration<double, std::nano>(t2 - t1).count();
    trackedNs += tr;
    state.SetIterationTime(tr * 1e-9);
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["ratio_to_bare"] = bareNs > 0 ? trackedNs / bareNs : 0;
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / (it > 0 ? it : 1);
  state.counters["pose_hash_lo"] = static_cast<double>(hash & 0xffffffffu);
  state.counters["pose_hash_hi"] = static_cast<double>(hash >> 32);
}

}  // namespace

BENCHMARK(BM_MixedTrackers)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_MAIN();
