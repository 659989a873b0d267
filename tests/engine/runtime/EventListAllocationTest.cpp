// Invoking an event list allocates nothing once its bindings are resolved: a frame in which
// scripts raise events (a button pressed, a slider moved, a toggle flipped) must not reach the
// heap. Bindings of every argument kind and run-time handlers with captures too large for a
// function's own storage are invoked with and without values.
#include "engine/runtime/EventList.h"
#include "engine/runtime/World.h"

#include "bench/support/AllocCounter.h"

#include <gtest/gtest.h>

#include <array>

// The global allocator is replaced (and counted) by zov_bench_alloc, linked into this test only.

using namespace engine;

namespace {

class Counter : public Component {
  ZOV_COMPONENT(Counter)
 public:
  int rings = 0, flips = 0, steps = 0;
  float level = 0;
  void Ring() { ++rings; }
  void Flip(bool) { ++flips; }
  void Step(int n) { steps += n; }
  void Level(float f) { level += f; }
  void visit(FieldVisitor& v) override {
    v.method("Ring", this, &Counter::Ring);
    v.method("Flip", this, &Counter::Flip);
    v.method("Step", this, &Counter::Step);
    v.method("Level", this, &Counter::Level);
  }
};

TEST(EventListAllocation, ResolvedInvokesAllocateNothing) {
  World world;
  GameObject& g = world.scene().createObject("Target");
  Counter& c = g.addComponent<Counter>();
  EventList list;
  const Ref<GameObject> target(g);
  list.addBinding({target, "Counter", "Ring"});
  list.addBinding({target, "Counter", "Flip", EventArg::of(true)});
  list.addBinding({target, "Counter", "Step", EventArg::of(2)});
  list.addBinding({target, "Counter", "Level", EventArg::of(3)});  // a whole number feeds a float
  list.addBinding({target, "Counter", "Level"});                  // the list's value, when a float
  std::array<double, 8> big{};  // a capture no std::function keeps inline
  int handled = 0;
  list.add([big, &handled] { handled += 1 + static_cast<int>(big[0]); }, &c);
  list.add([big, &handled] { handled += 1 + static_cast<int>(big[7]); });
  list.invoke();  // resolves the bindings

  const uint64_t before = zovbench::allocationCount();
  for (int i = 0; i < 50; ++i) {
    list.invoke();
    list.invoke(EventArg::of(0.5f));
  }
  EXPECT_EQ(zovbench::allocationCount() - before, 0u);
  // Every binding and handler ran each time.
  EXPECT_EQ(c.rings, 101);
  EXPECT_EQ(c.flips, 101);
  EXPECT_EQ(c.steps, 202);
  EXPECT_FLOAT_EQ(c.level, 101 * 3.0f + 50 * 0.5f);
  EXPECT_EQ(handled, 2 * 101);
}

}  // namespace
