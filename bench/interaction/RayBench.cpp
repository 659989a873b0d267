// The player rig's distance grab, stepped side by side in the same run with a baseline built
// the same way:
//   - "norays":   the rig on a floor with its ray interactors disabled, a box on a pedestal
//                 1.5 m ahead of the right controller;
//   - "pointing": the same with the rays on: the right ray finds the box and draws its line
//                 every frame, the left one casts into the empty room;
//   - "floating": the right grip held, the box floating on its added tracker while the
//                 controller sways.
// Counters (per frame of one physics step): norays_us, pointing_us, floating_us;
// ratio_to_bare (floating / norays), pointing_ratio (pointing / norays); allocs_per_step of the
// floating world in steady state.
#include "bench/support/AllocCounter.h"
#include "content/HumanoidComponents.h"
#include "core/CoreComponents.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/navigation/NavigationComponents.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UIComponents.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/XRSystem.h"
#include "game/GameComponents.h"
#include "game/flow/GameFlowComponents.h"
#include "interaction/InteractionComponents.h"
#include "interaction/ZovGrabInteractable.h"
#include "interaction/ZovRayInteractor.h"
#include "player/PlayerComponents.h"
#include "player/PlayerLayers.h"
#include "vehicles/VehicleComponents.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Quat;
using engine::Vec3;

constexpr float kStep = 1.0f / 90.0f;
constexpr double kScriptSeconds = 2000.0;  // longer than any benchmark run

fs::path contentDir() {
  if (const char* env = std::getenv("ZOV_CONTENT_DIR"); env && *env) return env;
  std::error_code ec;
  for (fs::path d = fs::current_path(ec); !d.empty(); d = d.parent_path()) {
    if (fs::exists(d / "content" / "scenes.json", ec)) return d / "content";
    if (d == d.parent_path()) break;
  }
  return "content";
}

enum class Kind { NoRays, Pointing, Floating };

const Vec3 kRightRest{0.25f, 1.1f, 0.2f};  // the rig template's right controller

struct RayScene {
  engine::World world;
  ZovRayInteractor* right = nullptr;
  bool ok = false;

  explicit RayScene(Kind kind) {
    world.time().setFixedDeltaTime(kStep);
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    const float grip = kind == Kind::Floating ? 1.0f : 0.0f;
    for (double t = 0; t <= kScriptSeconds; t += 0.25) {
      const float a = static_cast<float>(t);
      // A small sway keeps the ray on the box (and the floating box moving).
      const Vec3 sway{0.03f * std::sin(a), 0.03f * std::sin(1.3f * a), 0};
      dev->timeline().addKey(t, [&](engine::TimelineFrame& f) {
        f.xr.head = {{0, 1.7f, 0}, Quat::identity()};
        f.xr.hands[0].pose.position = {-0.25f, 1.1f, 0.2f};
        f.xr.hands[1].pose.position = kRightRest + (t < 1 ? Vec3{} : sway);
        f.xr.hands[1].grip = t < 0.5 ? 0.0f : grip;
      });
    }
    world.addSystem<engine::XRSystem>(world, std::move(dev));
    configurePlayerLayers(world.addSystem<engine::PhysicsWorld>(world));
    world.addSystem<engine::AudioSystem>(world);
    auto& assets = world.addSystem<engine::Assets>(world, contentDir());
    engine::ComponentRegistry& r = assets.registry();
    // Every type the rig template names.
    engine::registerPhysicsComponents(r);
    engine::registerAudioComponents(r);
    engine::registerRenderComponents(r);
    engine::registerUIComponents(r);
    engine::registerAnimationComponents(r);
    engine::registerNavigationComponents(r);
    registerGameComponents(r);
    registerCoreComponents(r);
    registerPlayerComponents(r);
    registerInteractionComponents(r);
    registerHumanoidComponents(r);
    registerVehicleComponents(r);
    registerGameFlowComponents(r);

    GameObject& floor = world.scene().createObject("Floor");
    floor.transform().setPosition({0, -0.1f, 0});
    floor.addComponent<engine::BoxCollider>().setSize({12, 0.2f, 12});
    GameObject& pedestal = world.scene().createObject("Pedestal");
    pedestal.transform().setPosition({kRightRest.x, 0.5f, kRightRest.z + 1.5f});
    pedestal.addComponent<engine::BoxCollider>().setSize({0.3f, 1.0f, 0.3f});

    GameObject* rigT = assets.templateObject("PlayerRig");
    GameObject* boxT = assets.templateObject("Box");
    if (!rigT || !boxT) return;
    GameObject& rig = engine::instantiate(*rigT, Vec3{}, Quat::identity());
    engine::instantiate(*boxT, Vec3{kRightRest.x, 1.08f, kRightRest.z + 1.5f}, Quat::identity());
    std::vector<ZovRayInteractor*> rays;
    rig.getComponentsInChildren(rays);
    for (ZovRayInteractor* ray : rays) {
      if (kind == Kind::NoRays) ray->setEnabled(false);
      if (!ray->left) right = ray;
    }
    for (int i = 0; i < 200; ++i) world.frame(kStep);  // first updates, selection, transients
    ok = right != nullptr;
  }
};

using Clock = std::chrono::steady_clock;

double timedFrame(RayScene& s) {
  const auto t0 = Clock::now();
  s.world.frame(kStep);
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

void BM_RayGrabOnRig(benchmark::State& state) {
  RayScene none(Kind::NoRays), pointing(Kind::Pointing), floating(Kind::Floating);
  if (!none.ok || !pointing.ok || !floating.ok) {
    state.SkipWithError("cannot build the rig (content folder, templates)");
    return;
  }
  if (!pointing.right->grabInteractableFound || !floating.right->forceGrabbed) {
    state.SkipWithError("the right ray neither points at nor floats the box");
    return;
  }
  double noneNs = 0, pointNs = 0, floatNs = 0;
  uint64_t allocs = 0;
  int steps = 0;
  for (auto _ : state) {
    noneNs += timedFrame(none);
    pointNs += timedFrame(pointing);
    const uint64_t a0 = zovbench::allocationCount();
    const double f = timedFrame(floating);
    allocs += zovbench::allocationCount() - a0;
    floatNs += f;
    ++steps;
    state.SetIterationTime(f * 1e-9);
  }
  const double n = steps > 0 ? steps : 1;
  state.counters["norays_us"] = noneNs / n * 1e-3;
  state.counters["pointing_us"] = pointNs / n * 1e-3;
  state.counters["floating_us"] = floatNs / n * 1e-3;
  state.counters["ratio_to_bare"] = noneNs > 0 ? floatNs / noneNs : 0;
  state.counters["pointing_ratio"] = noneNs > 0 ? pointNs / noneNs : 0;
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / n;
  state.counters["still_floating"] = floating.right->forceGrabbed ? 1 : 0;
}
BENCHMARK(BM_RayGrabOnRig)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
