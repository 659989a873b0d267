// Cost of the character brain and navigation alone: 32 copies of the character template, each
// with a patrolling brain (NPCPatrol), walking after their navigation agents across an arena
// with pillars, half of them from each side on interleaved lanes so they meet in the middle
// and the crowd has to steer them round each other. Each measured frame times the brains'
// updates and the navigation step (agents, crowd) separately from the rest of the frame
// (physics, trackers, animation), which runs untimed after them.
// Printed: per-character microseconds per frame of the brain and of the navigation, their sum
// against the rest of the frame in the same run (ratio_to_bare), and heap allocations per
// frame in the brains and navigation (allocs_per_step).
#include "bench/support/AllocCounter.h"
#include "content/HumanoidAssets.h"
#include "content/HumanoidComponents.h"
#include "core/CoreComponents.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "interaction/InteractionComponents.h"
#include "npc/BaseGameLogic.h"
#include "npc/NPCComponents.h"
#include "npc/NPCDamageComponents.h"
#include "npc/NPCPatrol.h"
#include "player/PlayerComponents.h"
#include "ragdoll/CharacterLayers.h"
#include "ragdoll/NPCBodyComponents.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;
constexpr int kCharacters = 32;
constexpr int kWarmup = 180;  // 2 s: under way, the first meetings begin
constexpr int kMeasured = 360;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Figures {
  double brainUs = 0, navUs = 0, restUs = 0;  // per frame, all characters
  double allocs = 0;                          // per frame, brains and navigation
  int meetings = 0;                           // agents with a neighbour in the last frame
};
Figures gBest;
bool gHave = false;

double us(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

void BM_BrainAndNavigation(benchmark::State& state) {
  World w;
  w.time().setFixedDeltaTime(kH);
  configureCharacterLayers(w.addSystem<PhysicsWorld>(w));
  registerHumanoidAssets(AnimationSystem::of(w).assets());
  w.addSystem<AudioSystem>(w);
  NavigationSystem& nav = NavigationSystem::of(w);
  nav.setSteppedByOwner(true);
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
  registerNPCComponents(r);
  registerNPCDamageComponents(r);
  registerHumanoidComponents(r);
  auto box = [&](Vec3 at, Vec3 size) {
    GameObject& g = w.scene().createObject("Static");
    g.transform().setPosition(at);
    g.addComponent<BoxCollider>().setSize(size);
  };
  box({0, -0.5f, 0}, {60, 1, 60});
  for (int i = 0; i < 4; ++i) box({-6.0f + 4.0f * static_cast<float>(i), 1, static_cast<float>(i % 2) * 6.0f - 3.0f}, {1.2f, 2, 1.2f});
  GameObject& data = w.scene().createObject("GameData");
  data.setTag("GameData");
  data.addComponent<BaseGameLogic>();
  nav.navMesh();  // baked before the first frame, as a scene load does

  GameObject* t = assets.templateObject("NPCCharacter");
  if (!t) {
    state.SkipWithError("no NPCCharacter template");
    return;
  }
  std::vector<NPCPatrol*> brains;
  for (int c = 0; c < kCharacters; ++c) {
    // Lanes 1.5 m apart; odd characters start on the far side of the even ones' lanes, shifted
    // half a lane, so each meets two walkers coming the other way.
    const bool east = c % 2 == 1;
    const float z = static_cast<float>(c / 2) * 1.5f - 11.25f + (east ? 0.75f : 0.0f);
    const float x0 = east ? 12.0f : -12.0f;
    GameObject& g = instantiate(*t, {x0, 0.2f, z}, Quat::identity());
    NPCPatrol& b = g.addComponent<NPCPatrol>();
    b.points = {{-x0, 0, z}, {x0, 0, z}};
    b.behaviour.minDistance = 1;
    b.setEnabled(false);  // updated by hand below, so it can be timed
    brains.push_back(&b);
  }
  w.frame(kH);  // the rigs set themselves up
  for (NPCPatrol* b : brains) b->InitBaseLogic();

  std::vector<double> brainT, navT, restT;
  uint64_t allocs = 0;
  auto frame = [&](bool timed) {
    const uint64_t a0 = zovbench::allocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    for (NPCPatrol* b : brains) b->onUpdate();
    const auto t1 = std::chrono::steady_clock::now();
    nav.stepAgents(kH);
    const auto t2 = std::chrono::steady_clock::now();
    const uint64_t a1 = zovbench::allocationCount();
    w.frame(kH);
    const auto t3 = std::chrono::steady_clock::now();
    if (!timed) return;
    allocs += a1 - a0;
    brainT.push_back(us(t0, t1));
    navT.push_back(us(t1, t2));
    restT.push_back(us(t2, t3));
  };
  for (int i = 0; i < kWarmup; ++i) frame(false);
  for (auto _ : state) frame(true);
  Figures f;
  f.brainUs = median(brainT);
  f.navUs = median(navT);
  f.restUs = median(restT);
  f.allocs = static_cast<double>(allocs) / static_cast<double>(brainT.size());
  if (const NavCrowd* crowd = nav.crowd())
    for (int i = 0; i < crowd->capacity(); ++i) f.meetings += crowd->neighbourCount(i) > 0 ? 1 : 0;
  int alive = 0;
  for (NPCPatrol* b : brains) alive += b->status.alive ? 1 : 0;
  const double perChar = (f.brainUs + f.navUs) / kCharacters;
  state.counters["brain_us_per_character"] = f.brainUs / kCharacters;
  state.counters["navigation_us_per_character"] = f.navUs / kCharacters;
  state.counters["us_per_character"] = perChar;
  state.counters["ratio_to_bare"] = (f.brainUs + f.navUs) / f.restUs;
  state.counters["allocs_per_step"] = f.allocs;
  state.counters["alive"] = alive;
  if (!gHave || f.brainUs + f.navUs < gBest.brainUs + gBest.navUs) gBest = f;
  gHave = true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int round = 0; round < 3; ++round)
    benchmark::RegisterBenchmark("Characters/BrainAndNavigation/32/walk", BM_BrainAndNavigation)
        ->Iterations(kMeasured)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  if (gHave) {
    std::printf("\nmedian frame, fastest of 3 rounds, %d characters\n", kCharacters);
    std::printf("brain us/char  navigation us/char  rest of frame ms  ratio_to_bare  allocs_per_step  agents meeting\n");
    std::printf("%13.2f %19.2f %17.3f %14.3f %16.2f %15d\n", gBest.brainUs / kCharacters, gBest.navUs / kCharacters,
                gBest.restUs / 1000.0, (gBest.brainUs + gBest.navUs) / gBest.restUs, gBest.allocs, gBest.meetings);
  }
  benchmark::Shutdown();
  return 0;
}
