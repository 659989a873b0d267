// Cost of character bodies: 16, 32 and 64 copies of the character template standing or walking
// (their spheres spun every step, so nothing sleeps) among 200 boxes, one physics step per
// frame, against Bullet alone stepping the same bodies, joints and spheres in the same run.
// Ours is the whole frame: physics, bone and upright trackers, grab components, the walk
// animator and the animation of every twin. Bullet alone has no joint drives (stiff drives on
// the light hand bodies are not stable in Bullet alone), so its limbs hang from the main body,
// which an angular factor keeps upright: the trackers' work is all in the part above physics.
// Printed: per-character ms per frame, the part above bare physics, the ratio, allocations per
// steady-state frame and the 32 -> 64 scaling.
#include "bench/support/AllocCounter.h"
#include "content/HumanoidAssets.h"
#include "content/HumanoidComponents.h"
#include "content/HumanoidRagdoll.h"
#include "core/CoreComponents.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/BulletReferenceScene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "interaction/InteractionComponents.h"
#include "npc/NPCDamageComponents.h"
#include "player/PlayerComponents.h"
#include "ragdoll/CharacterLayers.h"
#include "ragdoll/NPCBodyComponents.h"
#include "ragdoll/ZovActiveRagdollCreator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;
constexpr int kWarmup = 180;   // 2 s: standing figures have settled, walkers are under way
constexpr int kMeasured = 180;
constexpr int kBoxes = 200;

Vec3 characterSpot(int i) { return {static_cast<float>(i % 8) * 3.0f - 10.5f, 0.2f, static_cast<float>(i / 8) * 3.0f - 10.5f}; }
Vec3 boxSpot(int i) { return {static_cast<float>(i % 20) * 1.5f - 14.25f + 0.75f, 0.15f, static_cast<float>(i / 20) * 3.0f - 12.0f}; }

// Spin of walker c at step s (rad/s): about 0.8 m/s on a slowly turning heading, so each walks
// a circle of about 1.6 m radius and stays among the boxes.
Vec3 spinAt(int c, int s, bool walking) {
  if (!walking) return {};
  const float a = 0.5f * static_cast<float>(s) * kH + static_cast<float>(c);
  return {2.0f * std::cos(a), 0, 2.0f * std::sin(a)};
}

std::map<std::string, double> gMsPerFrame;
std::map<std::string, double> gAllocsPerFrame;

std::string key(const char* side, int n, bool walking) {
  return std::string(side) + "/" + std::to_string(n) + (walking ? "/walk" : "/stand");
}

// The median frame: the machine is shared, and a preempted frame says nothing about ours.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Keeps the lowest median over the rounds, and the allocations of the last.
void record(const std::string& name, double ms, double allocs) {
  gMsPerFrame[name] = gMsPerFrame.count(name) ? std::min(gMsPerFrame[name], ms) : ms;
  gAllocsPerFrame[name] = allocs;
}

// Set while a measured frame of ours runs: a debugger can stop on allocations inside one
// (gdb: break operator new if gInMeasuredFrame).
volatile bool gInMeasuredFrame = false;

__attribute__((noinline)) void measuredFrame(World& w) {
  gInMeasuredFrame = true;
  w.frame(kH);
  gInMeasuredFrame = false;
}
__attribute__((noinline)) void measuredFrame(BulletReferenceScene& s) { s.step(kH); }

void BM_Ours(benchmark::State& state, int n, bool walking) {
  World w;
  w.time().setFixedDeltaTime(kH);
  configureCharacterLayers(w.addSystem<PhysicsWorld>(w));
  registerHumanoidAssets(AnimationSystem::of(w).assets());
  w.addSystem<AudioSystem>(w);
  Assets& assets = w.addSystem<Assets>(w, std::string(ZOV_SOURCE_DIR) + "/content");
  ComponentRegistry& r = assets.registry();
  registerPhysicsComponents(r);
  registerAnimationComponents(r);
  registerAudioComponents(r);
  registerRenderComponents(r);
  registerCoreComponents(r);
  registerPlayerComponents(r);
  registerInteractionComponents(r);
  registerNPCBodyComponents(r);
  registerNPCDamageComponents(r);
  registerHumanoidComponents(r);
  GameObject& floor = w.scene().createObject("Floor");
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<BoxCollider>().setSize({100, 1, 100});
  for (int i = 0; i < kBoxes; ++i) {
    GameObject& g = w.scene().createObject("Box");
    g.transform().setPosition(boxSpot(i));
    g.addComponent<BoxCollider>().setSize({0.3f, 0.3f, 0.3f});
    g.addComponent<Rigidbody>();
  }
  GameObject* t = assets.templateObject("NPCCharacter");
  if (!t) {
    state.SkipWithError("no NPCCharacter template");
    return;
  }
  std::vector<Rigidbody*> spheres;
  for (int c = 0; c < n; ++c) {
    GameObject& g = instantiate(*t, characterSpot(c), Quat::identity());
    spheres.push_back(g.transform().find("LocoMotionSphere")->gameObject().getComponent<Rigidbody>());
  }
  int s = 0;
  auto steer = [&] {
    for (int c = 0; c < n; ++c) spheres[static_cast<size_t>(c)]->setAngularVelocity(spinAt(c, s, walking));
    ++s;
  };
  for (int i = 0; i < kWarmup; ++i) {
    steer();
    w.frame(kH);
  }
  std::vector<double> times;
  times.reserve(kMeasured);
  uint64_t allocs = 0;
  for (auto _ : state) {
    steer();
    const uint64_t a0 = zovbench::allocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    measuredFrame(w);
    const auto t1 = std::chrono::steady_clock::now();
    allocs += zovbench::allocationCount() - a0;
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  const double apf = static_cast<double>(allocs) / static_cast<double>(times.size());
  const double ms = median(times);
  record(key("ours", n, walking), ms, apf);
  state.counters["allocs_per_step"] = apf;
  state.counters["ms_per_character"] = ms / n;
}

// One figure as Bullet alone: the template's 15 bone bodies (each by its largest piece, with
// the body's mass), their joints, the main body and the sphere on its ball joint.
struct Figure {
  struct Piece {
    ColliderShape shape;
    float mass;
    int parent;
    Vec3 anchor;  // joint to the parent, world, for a figure at the origin
  };
  std::vector<Piece> bones;
  Vec3 hips;
};

const Figure& figure() {
  static const Figure f = [] {
    Figure out;
    World w;
    GameObject& root = w.scene().createObject("physical");
    const float drop = ZovActiveRagdollCreator::kSphereRadius - ZovActiveRagdollCreator::kSphereAnchorHeight - 0.02f;
    root.transform().setPosition({0, 0.2f - drop, 0});
    const HumanoidRagdoll r = buildHumanoidRagdoll(w.scene(), makeHumanoidSkeleton(1.8f), root.transform());
    for (size_t i = 0; i < r.bodies.size(); ++i) {
      std::vector<Collider*> cs;
      r.bodies[i]->gameObject().getComponents(cs);
      Collider* best = cs.empty() ? nullptr : cs.front();
      for (Collider* c : cs)
        if (c->bounds().extents.magnitude() > best->bounds().extents.magnitude()) best = c;
      const int p = HumanoidRagdoll::kParentBody[i];
      out.bones.push_back({best->worldShape(), r.bodies[i]->mass(), p, r.bodies[i]->transform().position()});
    }
    out.hips = r.bodies[0]->transform().position();
    return out;
  }();
  return f;
}

int addShape(BulletReferenceScene& s, const ColliderShape& sh, const Vec3& offset, float mass) {
  switch (sh.kind) {
    case ColliderKind::Box: return s.addBox(sh.position + offset, sh.rotation.normalized(), sh.size, mass);
    case ColliderKind::Sphere: return s.addSphere(sh.position + offset, sh.radius, mass);
    default: {
      // The reference's capsules run along y: turn x- and z-capsules onto their axis.
      Quat q = sh.rotation;
      if (sh.direction == 0) q = q * Quat::angleAxis(90, Vec3::forward());
      if (sh.direction == 2) q = q * Quat::angleAxis(90, Vec3::right());
      return s.addCapsule(sh.position + offset, q.normalized(), sh.radius, sh.height, mass);
    }
  }
}

void BM_Bullet(benchmark::State& state, int n, bool walking) {
  BulletReferenceScene s;
  s.addBox({0, -0.5f, 0}, Quat::identity(), {100, 1, 100}, 0);
  for (int i = 0; i < kBoxes; ++i) s.addBox(boxSpot(i), Quat::identity(), {0.3f, 0.3f, 0.3f}, 1);
  const Figure& f = figure();
  std::vector<int> spheres;
  for (int c = 0; c < n; ++c) {
    const Vec3 at = characterSpot(c) - Vec3{0, 0.2f, 0};
    std::vector<int> ids;
    for (const Figure::Piece& b : f.bones) {
      ids.push_back(addShape(s, b.shape, at, b.mass));
      if (b.parent >= 0) s.addJoint(ids.back(), ids[static_cast<size_t>(b.parent)], b.anchor + at, 45, 0, 0);
    }
    const int main = s.addSphere(at + Vec3{0, 0.2f, 0}, 0.05f, 10);
    s.setAngularFactor(main, {0, 0, 0});
    s.addJoint(ids[0], main, f.hips + at, 0, 0, 0);
    const int sphere = s.addSphere(at + Vec3{0, 0.4f, 0}, 0.4f, 10);
    s.addBallJoint(sphere, main, at + Vec3{0, 0.4f, 0});
    // Our figure's pieces overlap only where they are jointed; these single pieces overlap a
    // little more (a chest box reaches into the upper arms), so no two pieces of a figure meet.
    for (size_t a = 0; a < ids.size(); ++a) {
      for (size_t b = a + 1; b < ids.size(); ++b) s.ignoreCollision(ids[a], ids[b]);
      s.ignoreCollision(ids[a], sphere);
      s.ignoreCollision(ids[a], main);
      s.keepAwake(ids[a]);
    }
    s.keepAwake(main);
    s.keepAwake(sphere);
    spheres.push_back(sphere);
  }
  int st = 0;
  auto steer = [&] {
    for (int c = 0; c < n; ++c) s.setAngularVelocity(spheres[static_cast<size_t>(c)], spinAt(c, st, walking));
    ++st;
  };
  for (int i = 0; i < kWarmup; ++i) {
    steer();
    s.step(kH);
  }
  std::vector<double> times;
  times.reserve(kMeasured);
  uint64_t allocs = 0;
  for (auto _ : state) {
    steer();
    const uint64_t a0 = zovbench::allocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    measuredFrame(s);
    const auto t1 = std::chrono::steady_clock::now();
    allocs += zovbench::allocationCount() - a0;
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  const double apf = static_cast<double>(allocs) / static_cast<double>(times.size());
  record(key("bullet", n, walking), median(times), apf);
  state.counters["allocs_per_step"] = apf;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int counts[] = {16, 32, 64};
  // Rounds in turn, Bullet then ours for each case; the fastest round of each is kept.
  for (int round = 0; round < 3; ++round)
    for (bool walking : {false, true})
      for (int n : counts) {
        const std::string tag = std::to_string(n) + (walking ? "/walk" : "/stand");
        benchmark::RegisterBenchmark(("Characters/Bullet/" + tag).c_str(), BM_Bullet, n, walking)
            ->Iterations(kMeasured)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Characters/Ours/" + tag).c_str(), BM_Ours, n, walking)
            ->Iterations(kMeasured)->Unit(benchmark::kMillisecond);
      }
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nmedian frame, fastest of 3 rounds\ncase        bullet ms  ours ms  ratio_to_bare  ms/char  above_bare ms/char  allocs_per_step\n");
  for (bool walking : {false, true})
    for (int n : counts) {
      const std::string b = key("bullet", n, walking), o = key("ours", n, walking);
      if (!gMsPerFrame.count(b) || !gMsPerFrame.count(o)) continue;
      const double bo = gMsPerFrame[b], ou = gMsPerFrame[o];
      std::printf("%2d %-7s %10.3f %8.3f %14.2f %8.4f %19.4f %16.2f\n", n, walking ? "walk" : "stand", bo, ou, ou / bo,
                  ou / n, (ou - bo) / n, gAllocsPerFrame[o]);
    }
  for (bool walking : {false, true}) {
    const std::string a = key("ours", 32, walking), b = key("ours", 64, walking);
    if (gMsPerFrame.count(a) && gMsPerFrame.count(b))
      std::printf("scaling 32 -> 64 (%s): %.2fx\n", walking ? "walk" : "stand", gMsPerFrame[b] / gMsPerFrame[a]);
  }
  benchmark::Shutdown();
  return 0;
}
