// The player's full-body IK frame: the avatar (1.8 m procedural humanoid, clips playing) with
// VRRig (head target, body turn, two hand goals with elbow hints, the right hand holding an
// object) and VRFootIK (two ground rays, feet at the ball's height), the tracked head and
// controllers swaying every frame. Stepped side by side with a baseline built the same way in
// the same run: "bare", the same avatar on the same floor posed by its clips alone.
// Counters (per frame): body_us, bare_us, ik_us (body - bare); ratio_to_bare (body / bare);
// allocs_per_step of the body world in steady state (aim 0).
#include "bench/support/AllocCounter.h"
#include "content/HumanoidAssets.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "player/HandIKSource.h"
#include "player/PlayerController.h"
#include "player/VRFootIK.h"
#include "player/VRRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using engine::Quat;
using engine::Transform;
using engine::Vec3;

constexpr float kFrame = 1.0f / 90.0f;

// A hand that holds: the avatar's hand is fixed to a point on an object.
class HoldingHand final : public HandIKSource {
  ZOV_COMPONENT(HoldingHand)
 public:
  Transform* ikTarget() const override { return target; }
  Transform* target = nullptr;
};

struct BodyScene {
  engine::World world;
  Transform* head = nullptr;
  Transform* controllers[2] = {};
  Transform* held = nullptr;
  float t = 0;

  explicit BodyScene(bool body) {
    world.time().setFixedDeltaTime(kFrame);
    world.addSystem<engine::PhysicsWorld>(world);
    engine::Scene& s = world.scene();
    engine::GameObject& floor = s.createObject("Floor");
    floor.transform().setPosition({0, -0.05f, 0});
    floor.addComponent<engine::BoxCollider>().setSize({10, 0.1f, 10});
    engine::GameObject& avatar = spawnAnimatedHumanoid(world, 1.8f, "PlayerModel");
    if (!body) return;

    engine::GameObject& player = s.createObject("Player");
    player.setTag("Player");
    engine::GameObject& ball = s.createObject("Ball", &player.transform());
    ball.transform().setPosition({0, 0.4f, 0});
    ball.setLayer(3);
    engine::Rigidbody& ballBody = ball.addComponent<engine::Rigidbody>();
    ballBody.setIsKinematic(true);
    PlayerController& walker = player.addComponent<PlayerController>();
    walker.setEnabled(false);
    walker.locomotionSpinner = &ballBody;

    auto object = [&](const char* name, Vec3 p, Quat q = Quat::identity(), Transform* parent = nullptr) {
      engine::GameObject& g = s.createObject(name, parent);
      g.transform().setLocalPositionAndRotation(p, q);
      return &g.transform();
    };
    head = object("Head", {0, 1.7f, 0});
    Transform* direction = object("Direction", {0, 1.7f, 0});
    VRRig& rig = avatar.addComponent<VRRig>();
    rig.Head = {object("HeadOffset", {0, -0.05f, -0.08f}), head, object("HeadTarget", {}), nullptr, 1};
    rig.direction = direction;
    held = object("Box", {0.25f, 1.1f, 0.5f});
    for (int i = 0; i < 2; ++i) {
      const float x = i == 0 ? -1.0f : 1.0f;
      controllers[i] = object("Controller", {0.25f * x, 1.1f, 0.3f});
      VRMap& m = rig.hands[static_cast<size_t>(i)].hand;
      m.vrTarget = controllers[i];
      m.attach = object("HandOffset", {0, 0, -0.07f}, Quat::euler(0, -90 * x, 0));
      m.rigTarget = object("HandTarget", {});
      m.hint = object("ElbowHint", {0.45f * x, 1.0f, -0.3f}, Quat::identity(), &avatar.transform());
    }
    HoldingHand& holding = s.createObject("RightHandPhysical").addComponent<HoldingHand>();
    holding.gameObject().setTag("RightHandPhysical");
    holding.target = object("rightAnimationAttach", {0, 0, -0.1f}, Quat::identity(), held);
    VRFootIK& feet = avatar.addComponent<VRFootIK>();
    feet.direction = direction;
    feet.footOffset = {0, -0.33f, 0};
    feet.layerMask = ~(1 << 3);
  }
  // The tracked head and hands sway; the held object drifts.
  void move() {
    if (!head) return;
    t += kFrame;
    const float s = std::sin(t * 2.0f);
    head->setLocalRotation(Quat::euler(20 * s, 40 * s, 0));
    controllers[0]->setLocalPosition({-0.3f, 1.1f + 0.1f * s, 0.3f});
    controllers[1]->setLocalPosition({0.3f, 1.1f - 0.1f * s, 0.35f});
    held->setLocalPosition({0.25f + 0.05f * s, 1.1f, 0.5f});
  }
};

using Clock = std::chrono::steady_clock;

double timedFrame(BodyScene& s) {
  const auto t0 = Clock::now();
  s.move();
  s.world.frame(kFrame);
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

void BM_PlayerBodyIKFrame(benchmark::State& state) {
  BodyScene bare(false), body(true);
  for (int i = 0; i < 60; ++i) {  // past first updates and clip transitions
    timedFrame(bare);
    timedFrame(body);
  }
  double bareNs = 0, bodyNs = 0;
  uint64_t allocs = 0;
  int frames = 0;
  for (auto _ : state) {
    bareNs += timedFrame(bare);
    const uint64_t a0 = zovbench::allocationCount();
    const double b = timedFrame(body);
    allocs += zovbench::allocationCount() - a0;
    bodyNs += b;
    ++frames;
    state.SetIterationTime(b * 1e-9);
  }
  const double n = frames > 0 ? frames : 1;
  state.counters["body_us"] = bodyNs / n * 1e-3;
  state.counters["bare_us"] = bareNs / n * 1e-3;
  state.counters["ik_us"] = (bodyNs - bareNs) / n * 1e-3;
  state.counters["ratio_to_bare"] = bareNs > 0 ? bodyNs / bareNs : 0;
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / n;
}
BENCHMARK(BM_PlayerBodyIKFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
