// Lookups (tags, names, types, ids, Refs) and the order of the per-hook dispatch lists.
#include "engine/scene/Scene.h"
#include "tests/engine/scene/Probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace engine;
using zovtest::Idle;
using zovtest::Ordered;
using zovtest::Probe;
using zovtest::StepOnly;
using zovtest::trace;
using Trace = std::vector<std::string>;

namespace {

// Checks how a scene finds objects and components, and in which order it calls their hooks. The
// lookup tests build small hierarchies, change tags, active states or lifetimes, and compare the
// results with the expected pointers or names. The dispatch tests add components that write their
// id to the shared trace, run the pending first updates and then a hook, and read the order back
// from the trace. Because that trace outlives a single test, both fixtures empty it before each
// one.
class Lookups : public ::testing::Test {
 protected:
  void SetUp() override { trace().clear(); }
  Scene scene;
};

// Turns pointers into names so that a failed comparison prints readable text instead of addresses.
std::vector<std::string> names(const std::vector<GameObject*>& v) {
  std::vector<std::string> out;
  for (GameObject* g : v) out.push_back(g->name());
  return out;
}

TEST_F(Lookups, TagsAreOldestFirstAndOnlyActive) {
  GameObject& a = scene.createObject("A");
  GameObject& b = scene.createObject("B");
  GameObject& c = scene.createObject("C");
  GameObject& d = scene.createObject("D");
  // C is tagged before A on purpose: tagging order and creation order now disagree, so the lookup
  // below can tell them apart.
  c.setTag("Enemy");
  a.setTag("Enemy");
  EXPECT_EQ(a.tag(), "Enemy");
  EXPECT_TRUE(a.compareTag("Enemy"));
  EXPECT_EQ(b.tag(), "Untagged");
  EXPECT_EQ(scene.findWithTag("Enemy"), &a) << "creation order, not tagging order";
  d.setTag("Enemy");
  b.setTag("Enemy");  // tagged last, but older than C and D
  std::vector<GameObject*> all;
  scene.findAllWithTag("Enemy", all);
  EXPECT_EQ(names(all), (std::vector<std::string>{"A", "B", "C", "D"}));

  a.setActive(false);
  EXPECT_EQ(scene.findWithTag("Enemy"), &b);
  // Emptied before reuse, so the expectation holds whether the lookup appends to the vector or
  // replaces its content.
  all.clear();
  scene.findAllWithTag("Enemy", all);
  EXPECT_EQ(names(all), (std::vector<std::string>{"B", "C", "D"}));

  // Changing the tag must take B out of the old tag's results as well as into the new one's. A is
  // inactive, so C is now the oldest active "Enemy".
  b.setTag("Friend");
  EXPECT_EQ(scene.findWithTag("Enemy"), &c);
  EXPECT_EQ(scene.findWithTag("Friend"), &b);
  EXPECT_EQ(scene.findWithTag("Nobody"), nullptr);
  scene.destroyImmediate(&c);
  EXPECT_EQ(scene.findWithTag("Enemy"), &d);
  // Children of inactive parents are inactive too.
  GameObject& e = scene.createObject("E", &a.transform());
  e.setTag("Hidden");
  EXPECT_EQ(scene.findWithTag("Hidden"), nullptr);
  // Activating the parent is enough to make E findable again; its tag is not set a second time.
  a.setActive(true);
  EXPECT_EQ(scene.findWithTag("Hidden"), &e);
}

TEST_F(Lookups, FindObjectsOfTypeWithAndWithoutInactive) {
  GameObject& a = scene.createObject("A");
  GameObject& b = scene.createObject("B");
  GameObject& c = scene.createObject("C");
  Probe& pa = a.addComponent<Probe>("a");
  Probe& pb = b.addComponent<Probe>("b");
  Probe& pc = c.addComponent<Probe>("c");
  Probe& pa2 = a.addComponent<Probe>("a2");
  // The two exclusions differ: pb drops out because its object is inactive, pa2 because the
  // component itself is disabled while its object stays active.
  b.setActive(false);
  pa2.setEnabled(false);

  std::vector<Probe*> active, all;
  scene.findObjectsOfType(active);
  scene.findObjectsOfType(all, true);
  EXPECT_EQ(active, (std::vector<Probe*>{&pa, &pc}));
  // Results are grouped by object: pa2 was added last of all, yet it follows pa because both sit
  // on A.
  EXPECT_EQ(all, (std::vector<Probe*>{&pa, &pa2, &pb, &pc}));
  EXPECT_EQ(scene.findObjectOfType<Probe>(), &pa);
  EXPECT_EQ(scene.findObjectOfType<StepOnly>(), nullptr);
  std::vector<Transform*> transforms;
  scene.findObjectsOfType(transforms, true);
  // One Transform for each of the three objects, including the inactive B.
  EXPECT_EQ(transforms.size(), 3u);
}

TEST_F(Lookups, ComponentsOnTheObjectInParentsAndInChildren) {
  GameObject& root = scene.createObject("Root");
  GameObject& mid = scene.createObject("Mid", &root.transform());
  GameObject& leaf = scene.createObject("Leaf", &mid.transform());
  Probe& rp = root.addComponent<Probe>("r");
  StepOnly& ls = leaf.addComponent<StepOnly>("l");
  Probe& lp = leaf.addComponent<Probe>("lp");

  EXPECT_EQ(leaf.getComponent<Probe>(), &lp);
  EXPECT_EQ(leaf.getComponentInParent<Probe>(), &lp) << "this object first";
  // Mid has no Probe of its own, so the search climbs to Root.
  EXPECT_EQ(mid.getComponentInParent<Probe>(), &rp);
  EXPECT_EQ(root.getComponentInChildren<StepOnly>(), &ls);
  EXPECT_EQ(root.getComponentInChildren<Probe>(), &rp);
  std::vector<Probe*> probes;
  root.getComponentsInChildren(probes);
  // The search includes the object it starts from, and lists it before its descendants.
  EXPECT_EQ(probes, (std::vector<Probe*>{&rp, &lp}));
  std::vector<Component*> onLeaf;
  leaf.getComponents(onLeaf);
  EXPECT_EQ(onLeaf.size(), 3u);  // Transform, StepOnly, Probe

  // Leaf is hidden through its parent; its own active flag is not touched.
  mid.setActive(false);
  EXPECT_EQ(root.getComponentInChildren<StepOnly>(), nullptr);
  EXPECT_EQ(root.getComponentInChildren<StepOnly>(true), &ls);
  probes.clear();
  root.getComponentsInChildren(probes);
  EXPECT_EQ(probes, (std::vector<Probe*>{&rp}));
}

TEST_F(Lookups, InstanceIdsStartAtOneAndAreUnique) {
  Scene fresh;
  GameObject& first = fresh.createObject("First");
  EXPECT_EQ(first.instanceId(), 1);
  std::set<int> ids;
  ids.insert(first.instanceId());
  // Transforms draw their ids from the same sequence as game objects, so both kinds go into one
  // set.
  ids.insert(first.transform().instanceId());
  for (int i = 0; i < 20; ++i) {
    GameObject& g = fresh.createObject("G");
    ids.insert(g.instanceId());
    ids.insert(g.transform().instanceId());
    ids.insert(g.addComponent<Idle>().instanceId());
  }
  // A set drops duplicates, so a full count proves uniqueness: First and its Transform give 2, and
  // 20 rounds of object, Transform and Idle give 60.
  EXPECT_EQ(ids.size(), 2u + 60u);
  EXPECT_EQ(ids.count(0), 0u);
  EXPECT_EQ(ids.count(-1), 0u);
  EXPECT_GE(*ids.begin(), 1);
  // Each scene counts from 1.
  Scene other;
  EXPECT_EQ(other.createObject("X").instanceId(), 1);
}

TEST_F(Lookups, RefsTurnFalseWhenTheTargetIsFreed) {
  GameObject& a = scene.createObject("A");
  GameObject& b = scene.createObject("B");
  Probe& pa = a.addComponent<Probe>("a");
  Probe& pb = b.addComponent<Probe>("b");
  Ref<GameObject> ra(a), rb(b), empty;
  Ref<Probe> rpa(pa), rpb(pb);
  // Built from another Ref rather than from the component, so it must follow the same target and
  // turn false together with rpa.
  Ref<Component> asBase(rpa);  // converting copy
  EXPECT_EQ(ra.get(), &a);     // resolved (and remembered) before the copy below
  const Ref<GameObject> copyOfA = ra;
  Ref<GameObject> repointed(a);
  EXPECT_EQ(repointed.get(), &a);
  repointed = Ref<GameObject>(b);  // a handle that answered for a now answers for b
  EXPECT_EQ(repointed.get(), &b);
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.get(), nullptr);
  EXPECT_EQ(rpa.get(), &pa);
  EXPECT_EQ(rpa->id, "a");
  EXPECT_TRUE(asBase == &pa);
  EXPECT_TRUE(rpa == Ref<Probe>(pa));

  scene.destroyImmediate(&a);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(copyOfA) << "a copy carries no stale answer";
  EXPECT_EQ(repointed.get(), &b);
  EXPECT_FALSE(rpa);
  EXPECT_FALSE(asBase);
  EXPECT_TRUE(rb);
  // Handles to B are unaffected by the destruction of A.
  EXPECT_TRUE(rpb);

  // A new object may reuse the freed slot; the old handle must not see it.
  for (int i = 0; i < 8; ++i) scene.createObject("New").addComponent<Probe>("n");
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rpa);
  EXPECT_EQ(ra.get(), nullptr);
  EXPECT_EQ(rpb->id, "b");
  rb.reset();
  EXPECT_FALSE(rb);
}

// ---- dispatch order ----

class HookLists : public ::testing::Test {
 protected:
  void SetUp() override { trace().clear(); }
  // First updates run before the update hook, so a component's first-update record comes ahead of
  // every update record of the same pass.
  void update() {
    scene.runFirstUpdates();
    scene.runHook(Component::kUpdateHook);
  }
  Scene scene;
};

TEST_F(HookLists, ComponentsWithoutAnOverrideDropOut) {
  GameObject& g = scene.createObject("G");
  g.addComponent<Idle>();
  g.addComponent<StepOnly>("s");
  g.addComponent<Probe>("p");
  // Before any hook has run the lists still hold all three components, even Idle; they shrink only
  // once the hooks are called.
  EXPECT_EQ(scene.hookListSize(Component::kUpdateHook), 3u);
  EXPECT_EQ(scene.hookListSize(Component::kPhysicsStepHook), 3u);
  EXPECT_EQ(scene.hookListSize(Component::kAfterAnimationHook), 3u);
  // Repeated rounds also show that a component which does override the hook stays in its list.
  for (int i = 0; i < 3; ++i) {
    scene.runFirstUpdates();
    scene.runHook(Component::kPhysicsStepHook);
    scene.runHook(Component::kUpdateHook);
    scene.runHook(Component::kAfterAnimationHook);
  }
  EXPECT_EQ(scene.hookListSize(Component::kUpdateHook), 1u);          // Probe
  EXPECT_EQ(scene.hookListSize(Component::kPhysicsStepHook), 2u);     // StepOnly, Probe
  EXPECT_EQ(scene.hookListSize(Component::kAfterAnimationHook), 1u);  // Probe
  // Re-enabling does not put an opted-out component back.
  StepOnly& s = *g.getComponent<StepOnly>();
  s.setEnabled(false);
  s.setEnabled(true);
  update();
  EXPECT_EQ(scene.hookListSize(Component::kUpdateHook), 1u);
  // Destroyed components leave every list.
  scene.destroyImmediate(&s);
  // Only the Probe is left, since Idle had dropped out earlier.
  EXPECT_EQ(scene.hookListSize(Component::kPhysicsStepHook), 1u);
}

TEST_F(HookLists, CreationOrderThenExecutionOrder) {
  GameObject& g1 = scene.createObject("G1");
  GameObject& g2 = scene.createObject("G2");
  // Components alternate between the two objects, so the result cannot come from walking object by
  // object. The ties b, c and d keep the order in which the components were added, although G1 is
  // older than G2.
  g2.addComponent<Ordered>("b", 0);
  g1.addComponent<Ordered>("c", 0);
  g2.addComponent<Ordered>("late", 10);
  g1.addComponent<Ordered>("early", -5);
  g2.addComponent<Ordered>("d", 0);
  g1.addComponent<Ordered>("first", -100);
  update();
  EXPECT_EQ(trace(), (Trace{"first", "early", "b", "c", "d", "late"}));
  trace().clear();
  update();
  EXPECT_EQ(trace(), (Trace{"first", "early", "b", "c", "d", "late"})) << "stable frame after frame";
}

TEST_F(HookLists, DisabledAndReEnabledKeepsItsPlace) {
  GameObject& g = scene.createObject("G");
  Ordered& a = g.addComponent<Ordered>("a", 0);
  g.addComponent<Ordered>("b", 0);
  g.addComponent<Ordered>("c", 0);
  update();
  a.setEnabled(false);
  // Toggling must not move the component to the end of its group, which would give b, c, a.
  a.setEnabled(true);
  trace().clear();
  update();
  EXPECT_EQ(trace(), (Trace{"a", "b", "c"}));
}

// Builds a separate scene with the seed set before any component exists and returns the ids in
// update order. Components "0" to n-1 share execution order 0, except the last, which has -1. The
// trace is returned by value, so a later call that clears it leaves earlier results intact.
std::vector<std::string> orderWithSeed(std::optional<uint64_t> seed, int n) {
  trace().clear();
  Scene s;
  s.setShuffleSeed(seed);
  GameObject& g = s.createObject("G");
  for (int i = 0; i < n; ++i) g.addComponent<Ordered>(std::to_string(i), i == n - 1 ? -1 : 0);
  s.runFirstUpdates();
  s.runHook(Component::kUpdateHook);
  return trace();
}

TEST_F(HookLists, ShuffleSeedPermutesDeterministically) {
  const int n = 16;
  const std::vector<std::string> plain = orderWithSeed(std::nullopt, n);
  ASSERT_EQ(plain.size(), static_cast<size_t>(n));
  EXPECT_EQ(plain.front(), std::to_string(n - 1));  // executionOrder -1 first
  EXPECT_EQ(plain[1], "0");
  // For n = 16 the unshuffled order is 15, 0, 1, up to 14.
  EXPECT_EQ(plain.back(), std::to_string(n - 2));

  const std::vector<std::string> s1 = orderWithSeed(1, n), s1again = orderWithSeed(1, n), s2 = orderWithSeed(2, n);
  EXPECT_EQ(s1, s1again) << "same seed, same order";
  EXPECT_NE(s1, s2) << "another seed, another order";
  EXPECT_NE(s1, plain);
  for (const auto* o : {&s1, &s2}) {
    EXPECT_EQ(o->front(), std::to_string(n - 1)) << "executionOrder still wins over the shuffle";
    std::vector<std::string> sorted = *o, expected = plain;
    // Both lists are sorted before comparing, so a component that was lost or called twice would
    // show up as a difference.
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << "a permutation";
  }
}

TEST_F(HookLists, ShuffleSeedSetAfterCreationReordersTheExistingLists) {
  const int n = 16;
  const std::vector<std::string> seeded = orderWithSeed(5, n);
  trace().clear();
  Scene s;
  GameObject& g = s.createObject("G");
  for (int i = 0; i < n; ++i) g.addComponent<Ordered>(std::to_string(i), i == n - 1 ? -1 : 0);
  s.setShuffleSeed(5);
  // These share execution order 0 with the shuffled components, so they may land anywhere among
  // them.
  for (int i = 0; i < 4; ++i) g.addComponent<Ordered>("late" + std::to_string(i), 0);  // inserted by the new key
  s.runFirstUpdates();
  s.runHook(Component::kUpdateHook);
  // The late ids are filtered out to compare just the first 16 with the seeded run. Calling rfind
  // with position 0 can match only at the start of the string, so it acts as a prefix test.
  std::vector<std::string> got = trace(), firstN;
  for (const std::string& id : got)
    if (id.rfind("late", 0) != 0) firstN.push_back(id);
  EXPECT_EQ(firstN, seeded) << "same order as with the seed set before creation";
  EXPECT_EQ(got.size(), static_cast<size_t>(n + 4));
  // Back to creation order.
  s.setShuffleSeed(std::nullopt);
  trace().clear();
  s.runHook(Component::kUpdateHook);
  EXPECT_EQ(trace().front(), std::to_string(n - 1));
  EXPECT_EQ(trace()[1], "0");
  // Without a seed, the components added last come last again, after "14".
  EXPECT_EQ(trace().back(), "late3");
}

TEST_F(HookLists, AComponentAddedDuringAHookJoinsInOrderNextTime) {
  GameObject& g = scene.createObject("G");
  Probe& a = g.addComponent<Probe>("a");
  g.addComponent<Probe>("z");
  // Uses up the first updates of a and z, so their records do not show up in the traces compared
  // below.
  update();
  bool added = false;
  a.atUpdate = [&](Probe& self) {
    // The action stays installed and runs again in the second update; without this flag that pass
    // would add another component.
    if (added) return;
    added = true;
    self.gameObject().addComponent<Probe>("n");
  };
  trace().clear();
  update();
  // Creation and enabling happen at once, nested inside a's update, while n's own update waits for
  // the next pass.
  EXPECT_EQ(trace(), (Trace{"a:update", "n:create", "n:enable", "z:update"}));
  trace().clear();
  update();
  // The new component's first update runs before the hook pass, and its update comes after z
  // because it was created later.
  EXPECT_EQ(trace(), (Trace{"n:first value=0", "a:update", "z:update", "n:update"}));
}

}  // namespace
