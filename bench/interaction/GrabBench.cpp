// The test room with the player rig holding a box in the left hand and a heavy box in the right
// (both swaying with the scripted controllers), stepped side by side with two baselines built
// from the same room in the same run:
//   - "bare": no rig, the two boxes floating and spinning without gravity so they stay awake;
//   - "rig":  the rig with the same swaying hands, holding nothing (the boxes as in "bare").
// Counters (per physics step, one step per frame): holding_us, bare_us, rig_us;
// ratio_to_bare (holding / bare); grab_ratio_to_rig (holding / rig: what the two held objects
// add on top of the rig); allocs_per_step of the holding world in steady state.
#include "bench/support/AllocCounter.h"
#include "content/HumanoidComponents.h"
#include "core/CoreComponents.h"
#include "engine/destruction/DestructionComponents.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/navigation/NavigationComponents.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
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
#include "player/PlayerComponents.h"
#include "player/PlayerLayers.h"
#include "sandbox/SandboxComponents.h"
#include "vehicles/VehicleComponents.h"
#include "weapons/WeaponComponents.h"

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

enum class Kind { Bare, Rig, Holding };

// Rest poses of the hands in tracking space and where each box sits so that its trigger holds
// the resting hand from the first step (its top 5 mm under the hand).
const Vec3 kLeftRest{-0.25f, 1.1f, 0.3f};
const Vec3 kRightRest{0.25f, 1.1f, 0.3f};

struct RoomScene {
  engine::World world;
  GameObject* light = nullptr;
  GameObject* heavy = nullptr;
  bool ok = false;

  explicit RoomScene(Kind kind) {
    world.time().setFixedDeltaTime(kStep);
    auto dev = std::make_unique<engine::ScriptedXRDevice>();
    // Grip 0.8: pressed (> 0.7) and never squeezed past the hot limit.
    const float grip = kind == Kind::Holding ? 0.8f : 0.0f;
    for (double t = 0; t <= kScriptSeconds; t += 0.25) {
      const float a = static_cast<float>(t);
      const Vec3 sway{0.1f * std::sin(a), 0.08f * std::sin(1.3f * a), 0.1f * std::cos(0.7f * a)};
      dev->timeline().addKey(t, [&](engine::TimelineFrame& f) {
        f.xr.hands[0].pose.position = kLeftRest + (t < 1 ? Vec3{} : sway);
        f.xr.hands[0].grip = grip;
        f.xr.hands[1].pose.position = kRightRest + (t < 1 ? Vec3{} : sway * -1.0f);
        f.xr.hands[1].grip = grip;
      });
    }
    world.addSystem<engine::XRSystem>(world, std::move(dev));
    configurePlayerLayers(world.addSystem<engine::PhysicsWorld>(world));
    auto& assets = world.addSystem<engine::Assets>(world, contentDir());
    // Every type the room file names must be known, or nothing of it loads (its renderers and
    // the game-data object are dropped below with everything but the room's geometry).
    engine::registerPhysicsComponents(assets.registry());
    world.addSystem<engine::AudioSystem>(world);
    engine::registerAudioComponents(assets.registry());
    engine::registerRenderComponents(assets.registry());
    registerGameComponents(assets.registry());
    registerCoreComponents(assets.registry());
    registerPlayerComponents(assets.registry());
    registerInteractionComponents(assets.registry());
    registerHumanoidComponents(assets.registry());  // the rig's drawn hands
    engine::registerUIComponents(assets.registry());  // the room's menu
    // The rig template names animation, navigation, vehicle and game-flow types too.
    engine::registerAnimationComponents(assets.registry());
    engine::registerNavigationComponents(assets.registry());
    registerVehicleComponents(assets.registry());
    registerGameFlowComponents(assets.registry());
    engine::registerDestructionComponents(assets.registry());
    registerWeaponComponents(assets.registry());  // the room's pistol
    registerSandboxComponents(assets.registry());  // the room's slow motion

    std::vector<GameObject*> roots;
    std::string error;
    if (!assets.loadObjectsFile(contentDir() / "scenes" / "TestRoom.json", roots, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    // Keep the room's static geometry only; this bench places its own rig and objects.
    for (GameObject* r : roots)
      if (r->name() != "Room") world.scene().destroyImmediate(r);

    GameObject* rigT = assets.templateObject("PlayerRig");
    GameObject* boxT = assets.templateObject("Box");
    GameObject* heavyT = assets.templateObject("HeavyBox");
    if (!rigT || !boxT || !heavyT) return;
    if (kind != Kind::Bare) engine::instantiate(*rigT, Vec3{}, Quat::identity());
    const Vec3 lightAt = kLeftRest + Vec3{0, -0.02f - 0.005f - 0.075f, 0};
    const Vec3 heavyAt = kRightRest + Vec3{0, -0.02f - 0.005f - 0.15f, 0};
    if (kind == Kind::Holding) {
      light = &engine::instantiate(*boxT, lightAt, Quat::identity());
      heavy = &engine::instantiate(*heavyT, heavyAt, Quat::identity());
    } else {
      // Same bodies, awake without contacts: floating, spinning, away from the hands.
      light = &engine::instantiate(*boxT, lightAt + Vec3{0, 0, 1.5f}, Quat::identity());
      heavy = &engine::instantiate(*heavyT, heavyAt + Vec3{0, 0, 1.5f}, Quat::identity());
      for (GameObject* g : {light, heavy}) {
        auto* rb = g->getComponent<engine::Rigidbody>();
        rb->setUseGravity(false);
        rb->setAngularDrag(0);
        rb->setAngularVelocity({0.3f, 1.0f, 0.2f});
      }
    }
    for (int i = 0; i < 200; ++i) world.frame(kStep);  // first updates, grabs, transients
    ok = true;
  }
  bool holdsBoth() const {
    auto* a = light->getComponent<ZovGrabInteractable>();
    auto* b = heavy->getComponent<ZovGrabInteractable>();
    return a && b && a->leftGrabbed && b->rightGrabbed;
  }
};

using Clock = std::chrono::steady_clock;

double timedFrame(RoomScene& s) {
  const auto t0 = Clock::now();
  s.world.frame(kStep);
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

void BM_HoldingInTestRoom(benchmark::State& state) {
  RoomScene bare(Kind::Bare), rig(Kind::Rig), holding(Kind::Holding);
  if (!bare.ok || !rig.ok || !holding.ok) {
    state.SkipWithError("cannot build the test room (content folder, templates)");
    return;
  }
  if (!holding.holdsBoth()) {
    state.SkipWithError("the rig does not hold both objects");
    return;
  }
  double bareNs = 0, rigNs = 0, holdNs = 0;
  uint64_t allocs = 0;
  int steps = 0;
  for (auto _ : state) {
    bareNs += timedFrame(bare);
    rigNs += timedFrame(rig);
    const uint64_t a0 = zovbench::allocationCount();
    const double h = timedFrame(holding);
    allocs += zovbench::allocationCount() - a0;
    holdNs += h;
    ++steps;
    state.SetIterationTime(h * 1e-9);
  }
  const double n = steps > 0 ? steps : 1;
  state.counters["holding_us"] = holdNs / n * 1e-3;
  state.counters["bare_us"] = bareNs / n * 1e-3;
  state.counters["rig_us"] = rigNs / n * 1e-3;
  state.counters["ratio_to_bare"] = bareNs > 0 ? holdNs / bareNs : 0;
  state.counters["grab_ratio_to_rig"] = rigNs > 0 ? holdNs / rigNs : 0;
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / n;
  state.counters["still_holding"] = holding.holdsBoth() ? 1 : 0;
}
BENCHMARK(BM_HoldingInTestRoom)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
