// Routines, delayed calls and event lists while their owners are disabled, re-enabled and
// destroyed at random, often from inside the routines and handlers themselves. Checked:
// a routine only ever runs while its owner is active and enabled, a delayed call never runs
// for a freed owner, an owned handler never runs for a freed owner. The sanitizer build checks
// memory on top.
#include "engine/runtime/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Fuzz;

struct Rig {
  World* world = nullptr;
  uint32_t state = 1;
  int depth = 0;
  std::vector<Ref<Fuzz>> actors;
  EventList shared;  // handlers of every actor, invoked from everywhere
  std::vector<std::string> violations;
  int routineSteps = 0, calls = 0, handlers = 0;

  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int pick(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  Fuzz* anyActor();
  void act(Fuzz* self);
};

Rig* rig = nullptr;

struct Fuzz : Component {
  ZOV_COMPONENT(Fuzz)
 public:
  Routine loop(int kind) {
    for (int i = 0; i < 6; ++i) {
      if (!isActiveAndEnabled()) rig->violations.push_back("routine ran for an inactive owner");
      ++rig->routineSteps;
      rig->act(this);
      switch (kind % 4) {
        case 0: co_await nextFrame(); break;
        case 1: co_await nextPhysicsStep(); break;
        case 2: co_await waitSeconds(0.03f); break;
        default: co_await waitRealSeconds(0.02f); break;
      }
    }
  }
};

Fuzz* Rig::anyActor() {
  if (actors.empty()) return nullptr;
  return actors[static_cast<size_t>(pick(static_cast<int>(actors.size())))].get();
}

void Rig::act(Fuzz* self) {
  if (depth >= 3) return;
  ++depth;
  Fuzz* a = anyActor();
  Scene& scene = world->scene();
  switch (pick(12)) {
    case 0:
      if (a && a->isActiveAndEnabled()) world->startRoutine(*a, a->loop(pick(4)));
      break;
    case 1:
      if (a) {
        Ref<Fuzz> owner(a);
        world->invoke(a, 0.01f * static_cast<float>(pick(5)), [owner] {
          if (!owner) rig->violations.push_back("delayed call ran for a freed owner");
          ++rig->calls;
          rig->act(owner.get());
        }, pick(2) == 0);
      }
      break;
    case 2:
      if (a) {
        Ref<Fuzz> owner(a);
        shared.add([owner] {
          if (!owner) rig->violations.push_back("handler ran for a freed owner");
          ++rig->handlers;
          rig->act(owner.get());
        }, a);
      }
      break;
    case 3: shared.invoke(); break;
    case 4:
      if (a) a->setEnabled(pick(2) == 0);
      break;
    case 5:
      if (a) a->gameObject().setActive(pick(2) == 0);
      break;
    case 6:
      if (a) scene.destroy(&a->gameObject());
      break;
    case 7:
      if (a && pick(3) == 0) scene.destroyImmediate(&a->gameObject());
      break;
    case 8:
      if (a) world->stopRoutines(*a);
      break;
    case 9:
      if (a) world->destroy(&a->gameObject(), 0.05f);
      break;
    case 10:
      if (self && pick(4) == 0) self->setEnabled(false);
      break;
    default:
      if (actors.size() < 300) actors.emplace_back(&scene.createObject("a").addComponent<Fuzz>());
      break;
  }
  --depth;
}

class RuntimeStress : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RuntimeStress, OwnersComeAndGoUnderRoutinesCallsAndHandlers) {
  Rig r;
  rig = &r;
  r.state = GetParam();
  {
    World world;
    r.world = &world;
    world.time().setFixedDeltaTime(0.01f);
    for (int frame = 0; frame < 300; ++frame) {
      while (world.scene().objectCount() < 15) {
        Fuzz& f = world.scene().createObject("a").addComponent<Fuzz>();
        r.actors.emplace_back(&f);
        world.startRoutine(f, f.loop(r.pick(4)));
      }
      for (int k = 0; k < 4; ++k) r.act(nullptr);
      world.frame(0.005f * static_cast<float>(r.pick(5)));
      if (!r.violations.empty()) break;
      if (r.actors.size() > 250) {
        std::vector<Ref<Fuzz>> keep;
        for (const auto& a : r.actors)
          if (a) keep.push_back(a);
        r.actors.swap(keep);
      }
    }
    r.depth = 3;  // nothing more while the world shuts down
    r.shared.removeAllRuntime();
  }
  EXPECT_GT(r.routineSteps, 100);
  EXPECT_GT(r.calls, 10);
  EXPECT_GT(r.handlers, 10);
  for (const std::string& v : r.violations) ADD_FAILURE() << v;
  rig = nullptr;
}

// 1500 seeds passed under the sanitizers when this was written; these few run on every build.
INSTANTIATE_TEST_SUITE_P(Seeds, RuntimeStress, ::testing::Range(1u, 13u));

}  // namespace
