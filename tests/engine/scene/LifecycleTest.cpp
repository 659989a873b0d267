// Component lifecycle driven directly through the scene's callback points
// (runFirstUpdates / runHook / flushDestroyed), without a World.
#include "engine/scene/Scene.h"
#include "tests/engine/scene/Probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using zovtest::Probe;
using zovtest::trace;
using Trace = std::vector<std::string>;

namespace {

// Drives one Scene by hand and checks what its components report. Probe components append entries
// such as "a:create" to a shared trace, and a test compares the whole trace, so order, repeats and
// absent calls all count. step() and update() stand for the two halves of a frame, and tests call
// the scene's destroy, activation and build-scope functions between them or from inside a probe's
// at... callbacks. Ref handles tell whether something still exists, because a plain reference
// cannot be used once its object is freed.
class Lifecycle : public ::testing::Test {
 protected:
  // The trace lives outside the fixture, so entries left over from an earlier test would otherwise
  // come first in the next test's comparison.
  void SetUp() override { trace().clear(); }
  // One frame's worth of callback points, in the World's order.
  void step() {
    // Both halves begin with the pending first updates, because a hook passes over a component
    // that has not started yet. Whichever half comes first after a component is added starts it.
    scene.runFirstUpdates();
    scene.runHook(Component::kPhysicsStepHook);
  }
  void update() {
    scene.runFirstUpdates();
    scene.runHook(Component::kUpdateHook);
    scene.runHook(Component::kAfterAnimationHook);
  }
  // As a member, the scene outlives the test body's locals. A callback that captures such locals
  // by reference must therefore not fire during the fixture's destruction; a test where it could
  // has to call scene.clear() before it returns.
  Scene scene;
};

// On an active object outside a build scope, onCreate and onEnable run before addComponent
// returns, while the first update waits for the next runFirstUpdates. That gap is where the caller
// sets fields, so the first update sees 7 and not the default 0.
TEST_F(Lifecycle, AddComponentRunsCreateAndEnableInsideAndKeepsFieldsForFirstUpdate) {
  GameObject& g = scene.createObject("A");
  Probe& p = g.addComponent<Probe>("a");
  EXPECT_EQ(trace(), (Trace{"a:create", "a:enable"}));
  p.value = 7;  // written right after adding: the host must not overwrite it
  scene.runHook(Component::kUpdateHook);  // not started yet: no per-frame call
  EXPECT_EQ(trace(), (Trace{"a:create", "a:enable"}));
  update();
  EXPECT_EQ(trace(), (Trace{"a:create", "a:enable", "a:first value=7", "a:update", "a:after"}));
  EXPECT_EQ(p.value, 7);
  trace().clear();
  update();
  step();
  EXPECT_EQ(trace(), (Trace{"a:update", "a:after", "a:step"}));  // first update ran once only
}

// The physics half may be the first one a component meets, so starting components in update()
// alone would let "a:step" come before "a:first". The later update() then finds nothing left to
// start.
TEST_F(Lifecycle, FirstUpdateRunsBeforeTheFirstPhysicsStepCallToo) {
  GameObject& g = scene.createObject("A");
  g.addComponent<Probe>("a").value = 3;
  step();
  update();
  EXPECT_EQ(trace(), (Trace{"a:create", "a:enable", "a:first value=3", "a:step", "a:update", "a:after"}));
}

// runFirstUpdates has already finished when the step hook creates c, so c counts as not started
// and the running hook leaves it out, even though it is created and enabled at once.
TEST_F(Lifecycle, ComponentAddedDuringAHookStartsAtTheNextCallbackPoint) {
  GameObject& g = scene.createObject("A");
  Probe& spawner = g.addComponent<Probe>("s");
  bool spawned = false;
  spawner.atStep = [&](Probe&) {
    if (spawned) return;
    spawned = true;
    GameObject& child = scene.createObject("Spawned");
    child.addComponent<Probe>("c").value = 42;
  };
  step();  // s starts and spawns c during the step: c must not run this step
  EXPECT_EQ(trace(), (Trace{"s:create", "s:enable", "s:first value=0", "s:step", "c:create", "c:enable"}));
  trace().clear();
  update();  // the frame's update is the next callback point: first update, then update
  // Each hook goes through all components before the next hook begins, which is why both updates
  // come before both "after" entries rather than s finishing before c.
  EXPECT_EQ(trace(), (Trace{"c:first value=42", "s:update", "c:update", "s:after", "c:after"}));
}

// activeSelf is the object's own flag, while activeInHierarchy also depends on its ancestors. A
// component added under an inactive parent is not even created; onCreate waits for the first
// activation and the first update for the callback point after that.
TEST_F(Lifecycle, InactiveObjectsRunNothingUntilActivated) {
  GameObject& parent = scene.createObject("P");
  parent.setActive(false);
  GameObject& child = scene.createObject("C", &parent.transform());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  Probe& p = child.addComponent<Probe>("c");
  p.value = 5;
  update();
  step();
  EXPECT_TRUE(trace().empty());
  parent.setActive(true);
  EXPECT_EQ(trace(), (Trace{"c:create", "c:enable"}));
  update();
  // Entries 0 and 1 are the create and enable made by the activation, so index 2 is the first
  // thing update() adds.
  EXPECT_EQ(trace().at(2), "c:first value=5");
}

TEST_F(Lifecycle, DeactivationAndReactivation) {
  GameObject& parent = scene.createObject("P");
  GameObject& child = scene.createObject("C", &parent.transform());
  parent.addComponent<Probe>("p");
  child.addComponent<Probe>("c");
  update();
  trace().clear();

  // Only the parent's flag changes, yet the child's component is disabled as well, after the
  // parent's own.
  parent.setActive(false);
  EXPECT_EQ(trace(), (Trace{"p:disable", "c:disable"}));
  EXPECT_FALSE(child.activeInHierarchy());
  trace().clear();
  update();
  step();
  EXPECT_TRUE(trace().empty()) << "no callbacks after disable";

  parent.setActive(true);
  update();
  // No second onCreate or onFirstUpdate.
  EXPECT_EQ(trace(), (Trace{"p:enable", "c:enable", "p:update", "c:update", "p:after", "c:after"}));

  // Deactivating only the child leaves the parent running.
  trace().clear();
  child.setActive(false);
  update();
  EXPECT_EQ(trace(), (Trace{"c:disable", "p:update", "p:after"}));
}

// The enabled flag belongs to one component, so b keeps running while a is off. Once enabled
// again, a runs ahead of b as before and gets no second first update.
TEST_F(Lifecycle, DisablingOneComponent) {
  GameObject& g = scene.createObject("A");
  Probe& a = g.addComponent<Probe>("a");
  g.addComponent<Probe>("b");
  update();
  trace().clear();
  a.setEnabled(false);
  a.setEnabled(false);  // no second onDisable
  update();
  EXPECT_EQ(trace(), (Trace{"a:disable", "b:update", "b:after"}));
  EXPECT_FALSE(a.isActiveAndEnabled());
  trace().clear();
  a.setEnabled(true);
  update();
  EXPECT_EQ(trace(), (Trace{"a:enable", "a:update", "b:update", "a:after", "b:after"}));
}

// Disabling does not use up the first update. It stays owed while the component is off and runs
// once, at the first callback point after the component is enabled again.
TEST_F(Lifecycle, ComponentDisabledBeforeItsFirstUpdateStartsWhenEnabledAgain) {
  GameObject& g = scene.createObject("A");
  Probe& a = g.addComponent<Probe>("a");
  a.setEnabled(false);
  update();
  EXPECT_EQ(trace(), (Trace{"a:create", "a:enable", "a:disable"}));
  a.setEnabled(true);
  update();
  EXPECT_EQ(trace(), (Trace{"a:create", "a:enable", "a:disable", "a:enable", "a:first value=0", "a:update", "a:after"}));
}

// Teardown makes two passes over the tree, parents first: every onDisable, then every onDestroy.
// Objects are freed only afterwards, so a hook in either pass can still reach its children.
TEST_F(Lifecycle, DestroyRunsDisableThenDestroyForTheWholeTreeBeforeFreeing) {
  GameObject& root = scene.createObject("Root");
  GameObject& child = scene.createObject("Child", &root.transform());
  GameObject& leaf = scene.createObject("Leaf", &child.transform());
  Probe& r = root.addComponent<Probe>("r");
  child.addComponent<Probe>("c");
  leaf.addComponent<Probe>("l");
  update();
  trace().clear();

  Ref<GameObject> leafRef(leaf);
  // Taken before the destruction so that the same handles can be read inside the hooks, where they
  // must still hold, and after it, where they must be empty.
  Ref<Probe> leafProbe(leaf.getComponent<Probe>());
  bool childrenThereAtDisable = false, childrenThereAtDestroy = false;
  r.atDisable = [&](Probe& self) {
    childrenThereAtDisable = self.transform().childCount() == 1 && bool(leafRef) && bool(leafProbe) &&
                             self.transform().find("Child/Leaf") != nullptr;
  };
  r.atDestroy = [&](Probe& self) {
    childrenThereAtDestroy = self.transform().childCount() == 1 && bool(leafRef) && bool(leafProbe);
  };
  scene.destroyImmediate(&root);
  EXPECT_EQ(trace(), (Trace{"r:disable", "c:disable", "l:disable", "r:destroy", "c:destroy", "l:destroy"}));
  EXPECT_TRUE(childrenThereAtDisable);
  EXPECT_TRUE(childrenThereAtDestroy);
  EXPECT_FALSE(leafRef);
  EXPECT_FALSE(leafProbe);
  EXPECT_EQ(scene.objectCount(), 0u);
  EXPECT_TRUE(scene.roots().empty());
}

// onDisable pairs with onEnable. The onDisable of a already ran in setEnabled(false), before the
// trace was cleared, so the teardown owes a only its onDestroy, while b gets both.
TEST_F(Lifecycle, DestroyingADisabledComponentSkipsOnDisable) {
  GameObject& g = scene.createObject("A");
  Probe& a = g.addComponent<Probe>("a");
  g.addComponent<Probe>("b");
  a.setEnabled(false);
  trace().clear();
  scene.destroyImmediate(&g);
  EXPECT_EQ(trace(), (Trace{"b:disable", "a:destroy", "b:destroy"}));
}

TEST_F(Lifecycle, InactiveObjectDestroyedWithoutEverBeingCreated) {
  GameObject& g = scene.createObject("A");
  g.setActive(false);
  g.addComponent<Probe>("a");
  scene.destroyImmediate(&g);
  EXPECT_TRUE(trace().empty()) << "onDestroy pairs with onCreate";
}

// destroy() only marks the object. Until flushDestroyed, handles, name and tag lookups and
// getComponent go on answering as before, and the hooks run during the flush, once despite the two
// requests.
TEST_F(Lifecycle, DeferredDestroyAnswersLookupsUntilTheFlush) {
  GameObject& g = scene.createObject("Crate");
  g.setTag("Loot");
  Probe& p = g.addComponent<Probe>("p");
  update();
  trace().clear();
  Ref<GameObject> ref(g);
  Ref<Probe> pref(p);

  scene.destroy(&g);
  scene.destroy(&g);  // already pending: ignored
  EXPECT_TRUE(g.isPendingDestroy());
  EXPECT_TRUE(ref);
  EXPECT_TRUE(pref);
  EXPECT_EQ(scene.find("Crate"), &g);
  EXPECT_EQ(scene.findWithTag("Loot"), &g);
  EXPECT_EQ(g.getComponent<Probe>(), &p);
  EXPECT_TRUE(trace().empty()) << "nothing runs until the flush";

  scene.flushDestroyed();
  EXPECT_EQ(trace(), (Trace{"p:disable", "p:destroy"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(pref);
  EXPECT_EQ(scene.find("Crate"), nullptr);
  EXPECT_EQ(scene.findWithTag("Loot"), nullptr);

  // Destroying what is gone does nothing.
  trace().clear();
  scene.destroy(ref.get());
  scene.destroyImmediate(ref.get());
  // The casts choose the overload: a bare nullptr would fit both the GameObject and the Component
  // version and would not compile.
  scene.destroy(static_cast<GameObject*>(nullptr));
  scene.destroy(static_cast<Component*>(nullptr));
  scene.flushDestroyed();
  EXPECT_TRUE(trace().empty());
}

// The immediate destruction overtakes the queued request. The flush must not act on that request
// afterwards, or the hooks would run twice on an object that is gone; the trace staying at 2
// entries shows that it does not.
TEST_F(Lifecycle, DestroyImmediateOfAPendingObjectLeavesNothingForTheFlush) {
  GameObject& g = scene.createObject("A");
  g.addComponent<Probe>("a");
  trace().clear();
  scene.destroy(&g);
  scene.destroyImmediate(&g);
  EXPECT_EQ(trace(), (Trace{"a:disable", "a:destroy"}));
  scene.flushDestroyed();
  EXPECT_EQ(trace().size(), 2u);
}

// The request for b is queued while the flush is already handling a. One flushDestroyed call has
// to pick it up too, so the queue may grow while it is being worked through.
TEST_F(Lifecycle, DestroyHandlersMayDestroyMore) {
  GameObject& a = scene.createObject("A");
  GameObject& b = scene.createObject("B");
  a.addComponent<Probe>("a").atDestroy = [&](Probe&) { scene.destroy(&b); };
  b.addComponent<Probe>("b");
  trace().clear();
  scene.destroy(&a);
  scene.flushDestroyed();
  EXPECT_EQ(trace(), (Trace{"a:disable", "a:destroy", "b:disable", "b:destroy"}));
  EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(Lifecycle, RemovingASingleComponent) {
  GameObject& g = scene.createObject("A");
  Probe& a = g.addComponent<Probe>("a");
  Probe& b = g.addComponent<Probe>("b");
  update();
  trace().clear();
  Ref<GameObject> gref(g);
  Ref<Probe> aref(a), bref(b);
  Ref<Transform> tref(g.transform());

  scene.destroy(&a);
  EXPECT_TRUE(aref) << "deferred";
  // A component waiting for the flush still gets its per-frame calls, so a appears here beside b.
  update();
  EXPECT_EQ(trace(), (Trace{"a:update", "b:update", "a:after", "b:after"}));
  scene.flushDestroyed();
  EXPECT_EQ(trace().back(), "a:destroy");
  EXPECT_FALSE(aref);
  EXPECT_TRUE(bref) << "a Ref to another component of a living object stays valid";
  EXPECT_TRUE(gref);
  EXPECT_TRUE(tref);
  EXPECT_EQ(g.getComponent<Probe>(), &b);
  trace().clear();
  update();
  EXPECT_EQ(trace(), (Trace{"b:update", "b:after"}));

  // The Transform is never removed.
  scene.destroy(&g.transform());
  scene.destroyImmediate(&g.transform());
  scene.flushDestroyed();
  EXPECT_TRUE(tref);
  EXPECT_EQ(g.getComponent<Transform>(), &g.transform());

  // Immediate removal.
  scene.destroyImmediate(&b);
  EXPECT_FALSE(bref);
  EXPECT_EQ(g.getComponent<Probe>(), nullptr);
  // The one component left is the Transform, which counts in components() like the others.
  EXPECT_EQ(g.components().size(), 1u);
}

// The object vanishes while the update hook is going through the components. Its own "after" call
// is dropped, and b, which comes behind it, is neither skipped nor called twice.
TEST_F(Lifecycle, DestroyingItselfDuringItsOwnHook) {
  GameObject& g = scene.createObject("A");
  GameObject& other = scene.createObject("B");
  g.addComponent<Probe>("a").atUpdate = [&](Probe& self) { scene.destroyImmediate(&self.gameObject()); };
  other.addComponent<Probe>("b");
  update();
  EXPECT_EQ(trace(), (Trace{"a:create", "a:enable", "b:create", "b:enable", "a:first value=0", "b:first value=0",
                            "a:update", "a:disable", "a:destroy", "b:update", "b:after"}));
  trace().clear();
  update();
  EXPECT_EQ(trace(), (Trace{"b:update", "b:after"}));
}

// Here the victim is still ahead in the running hook. b had its first update, because those all
// finish before the hook starts, but it is destroyed before its turn and gets no update. A
// deferred destroy would have let it run.
TEST_F(Lifecycle, DestroyingALaterComponentDuringAHookSkipsIt) {
  GameObject& a = scene.createObject("A");
  GameObject& b = scene.createObject("B");
  a.addComponent<Probe>("a").atUpdate = [&](Probe&) { scene.destroyImmediate(&b); };
  b.addComponent<Probe>("b");
  update();
  EXPECT_EQ(trace(), (Trace{"a:create", "a:enable", "b:create", "b:enable", "a:first value=0", "b:first value=0",
                            "a:update", "b:disable", "b:destroy", "a:after"}));
}

// Inside a build scope addComponent holds back onCreate and onEnable, so fields can be set before
// either runs. Scopes nest: the end of the inner one releases nothing, and the value 9 written
// after it is still in time.
TEST_F(Lifecycle, BuildScopeDefersCreateUntilFieldsAreSet) {
  Probe* p = nullptr;
  {
    Scene::BuildScope outer(scene);
    GameObject& g = scene.createObject("Built");
    {
      Scene::BuildScope inner(scene);
      p = &g.addComponent<Probe>("b");
    }
    EXPECT_TRUE(trace().empty()) << "only the outermost scope releases";
    p->value = 9;
  }
  EXPECT_EQ(trace(), (Trace{"b:create", "b:enable"}));
  update();
  EXPECT_EQ(trace().at(2), "b:first value=9");
}

// Whether an object is active depends on its ancestors, so setParent alone can switch its
// components off and on. The object's own flag is not touched, which is why moving back to the
// root enables g again.
TEST_F(Lifecycle, ReparentingUnderAnInactiveParentDisables) {
  GameObject& off = scene.createObject("Off");
  off.setActive(false);
  GameObject& g = scene.createObject("G");
  g.addComponent<Probe>("g");
  trace().clear();
  g.transform().setParent(&off.transform());
  EXPECT_EQ(trace(), (Trace{"g:disable"}));
  g.transform().setParent(nullptr);
  EXPECT_EQ(trace(), (Trace{"g:disable", "g:enable"}));
}

TEST_F(Lifecycle, ActivationThatCreatesSiblingsIsSafe) {
  // A child's onEnable adds more children to the parent being activated.
  GameObject& parent = scene.createObject("P");
  parent.setActive(false);
  for (int i = 0; i < 3; ++i) {
    GameObject& c = scene.createObject("C" + std::to_string(i), &parent.transform());
    // Each onEnable adds 8 children to the parent whose children are being activated, so the child
    // list grows under the walk. The walk must neither lose its place nor visit a child twice.
    c.addComponent<Probe>("c" + std::to_string(i)).atEnable = [&](Probe&) {
      for (int k = 0; k < 8; ++k) scene.createObject("Extra", &parent.transform());
    };
  }
  parent.setActive(true);
  EXPECT_EQ(trace(), (Trace{"c0:create", "c0:enable", "c1:create", "c1:enable", "c2:create", "c2:enable"}));
  // The 3 original children plus 3 callbacks times 8 extras, so 27 in all.
  EXPECT_EQ(parent.transform().childCount(), 3 + 24);
}

}  // namespace

namespace {

// Immediate destruction from inside the object's own lifecycle callbacks (a "one instance only"
// component removing a duplicate, say) must leave the scene consistent and touch nothing freed.
TEST_F(Lifecycle, OnCreateDestroyingItsOwnObjectWhileABuildScopeEnds) {
  Ref<GameObject> dup;
  {
    Scene::BuildScope scope(scene);
    GameObject& g = scene.createObject("Duplicate");
    dup = Ref<GameObject>(g);
    // The callback can be set in time only because the scope holds onCreate back until its end.
    g.addComponent<Probe>("single").atCreate = [&](Probe& self) { scene.destroyImmediate(&self.gameObject()); };
    g.addComponent<Probe>("other");
    scene.createObject("Next").addComponent<Probe>("next");
  }
  EXPECT_FALSE(dup);
  // single was created but not enabled, so it gets onDestroy without onDisable. other was not
  // created yet, so it leaves no entry at all. The release still goes on to the next object.
  EXPECT_EQ(trace(), (Trace{"single:create", "single:destroy", "next:create", "next:enable"}));
  update();
  EXPECT_EQ(scene.objectCount(), 1u);
}

// Removes its own object from its onCreate, which runs inside addComponent.
class Duplicate : public Component {
  ZOV_COMPONENT(Duplicate)
 public:
  // A class of its own is needed here: outside a build scope, onCreate has already run by the time
  // addComponent returns, too late to set a Probe callback.
  void onCreate() override {
    trace().push_back("dup:create");
    scene().destroyImmediate(&gameObject());
  }
  // Recorded so that an onEnable following the destruction in onCreate would show up in the trace.
  void onEnable() override { trace().push_back("dup:enable"); }
  void onDestroy() override { trace().push_back("dup:destroy"); }
};

TEST_F(Lifecycle, OnCreateDestroyingItsOwnObjectInsideAddComponent) {
  GameObject& g = scene.createObject("G");
  Ref<GameObject> ref(g);
  g.addComponent<Duplicate>();  // the returned reference dangles; it is not used
  EXPECT_FALSE(ref);
  EXPECT_EQ(trace(), (Trace{"dup:create", "dup:destroy"}));
  update();
  EXPECT_EQ(scene.objectCount(), 0u);
}

// a1 was enabled before it destroyed its object, so it gets the full disable and destroy pair,
// while a2 was not created yet and stays silent. Removing A from the parent's children during the
// walk must not make the walk miss B.
TEST_F(Lifecycle, OnEnableDestroyingItsOwnObjectDuringActivation) {
  GameObject& parent = scene.createObject("P");
  parent.setActive(false);
  GameObject& a = scene.createObject("A", &parent.transform());
  a.addComponent<Probe>("a1").atEnable = [&](Probe& self) { scene.destroyImmediate(&self.gameObject()); };
  a.addComponent<Probe>("a2");
  GameObject& b = scene.createObject("B", &parent.transform());
  b.addComponent<Probe>("b");
  Ref<GameObject> aref(a);
  parent.setActive(true);
  EXPECT_FALSE(aref);
  EXPECT_EQ(trace(), (Trace{"a1:create", "a1:enable", "a1:disable", "a1:destroy", "b:create", "b:enable"}));
  EXPECT_EQ(parent.transform().childCount(), 1);
  update();
}

}  // namespace

namespace {

// Unloading destroys roots without the keep flag at once, and a kept root takes its children with
// it. A destroy request on a kept root is neither carried out early nor forgotten: it waits for
// the flush.
TEST_F(Lifecycle, SceneUnloadKeepsKeptRootsAndTheirDestroyRequests) {
  GameObject& kept = scene.createObject("Kept");
  kept.setKeepOnSceneLoad(true);
  GameObject& child = scene.createObject("Child", &kept.transform());
  GameObject& level = scene.createObject("Level");
  GameObject& doomedKept = scene.createObject("KeptButDestroyed");
  doomedKept.setKeepOnSceneLoad(true);
  kept.addComponent<Probe>("k");
  level.addComponent<Probe>("l");
  Ref<GameObject> keptRef(kept), childRef(child), levelRef(level), doomedRef(doomedKept);
  scene.destroy(&level);       // pending, then unloaded anyway
  scene.destroy(&doomedKept);  // a kept object asked to go: the request stands
  trace().clear();
  scene.destroyAllExceptKept();
  EXPECT_EQ(trace(), (Trace{"l:disable", "l:destroy"}));
  EXPECT_TRUE(keptRef);
  EXPECT_TRUE(childRef) << "a child follows its root";
  EXPECT_FALSE(levelRef);
  EXPECT_TRUE(doomedRef);
  // The request for the level is older than the unload that destroyed it, so the flush must cope
  // with a target that is already gone.
  scene.flushDestroyed();
  EXPECT_FALSE(doomedRef);
  EXPECT_TRUE(keptRef);
  EXPECT_EQ(scene.objectCount(), 2u);
}

// A build scope holds back only components that are not created yet. p and q were live before it,
// so their calls come at once: q is enabled by the activation and then disabled, all before f is
// created.
TEST_F(Lifecycle, LiveComponentsChangedDuringABuildScopeStillPairEnableAndDisable) {
  GameObject& live = scene.createObject("Live");
  Probe& p = live.addComponent<Probe>("p");
  Probe& q = live.addComponent<Probe>("q");
  update();
  trace().clear();
  {
    Scene::BuildScope scope(scene);
    GameObject& fresh = scene.createObject("Fresh");
    fresh.addComponent<Probe>("f");
    live.setActive(false);  // e.g. a loader parking an object while it builds
    // f is not created yet, so switching its object off and on leaves no entries; at the scope's
    // end it gets a single create and enable.
    fresh.setActive(false);
    fresh.setActive(true);
    EXPECT_EQ(trace(), (Trace{"p:disable", "q:disable"})) << "built components wait for the scope's end";
    update();
    EXPECT_EQ(trace(), (Trace{"p:disable", "q:disable"})) << "no callbacks after disable";
    live.setActive(true);
    q.setEnabled(false);
  }
  EXPECT_EQ(trace(), (Trace{"p:disable", "q:disable", "p:enable", "q:enable", "q:disable", "f:create", "f:enable"}));
  trace().clear();
  // p is already enabled, so this adds no second onEnable.
  p.setEnabled(true);
  update();
  EXPECT_EQ(trace(), (Trace{"f:first value=0", "p:update", "f:update", "p:after", "f:after"}));
}

}  // namespace

namespace {

TEST_F(Lifecycle, ReparentingDuringTeardownIsRefused) {
  GameObject& shelf = scene.createObject("Shelf");
  GameObject& root = scene.createObject("Root");
  GameObject& child = scene.createObject("Child", &root.transform());
  // Both start as true, so a false at the end proves that the callback ran and that setParent
  // reported a refusal.
  bool movedOut = true, movedIn = true;
  root.addComponent<Probe>("r").atDestroy = [&](Probe&) {
    // Detaching a child of a dying tree would leave the new parent pointing at freed memory.
    movedOut = child.transform().setParent(&shelf.transform());
  };
  child.addComponent<Probe>("c").atDisable = [&](Probe&) {
    // The opposite direction: a living object must not be hung under a tree that is about to be
    // freed.
    movedIn = shelf.transform().setParent(&child.transform());
  };
  scene.destroyImmediate(&root);
  EXPECT_FALSE(movedOut);
  EXPECT_FALSE(movedIn);
  EXPECT_EQ(shelf.transform().childCount(), 0);
  EXPECT_EQ(shelf.transform().parent(), nullptr);
  EXPECT_EQ(scene.objectCount(), 1u);
  update();
}

}  // namespace

namespace {

TEST_F(Lifecycle, ComponentsAddedDuringTeardownNeverStart) {
  GameObject& g = scene.createObject("G");
  g.addComponent<Probe>("g").atDestroy = [&](Probe& self) {
    // The component is accepted but not started, and since it gets no onCreate it gets no
    // onDestroy either.
    self.gameObject().addComponent<Probe>("late");
    scene.createObject("Survivor", &self.transform());  // refused as a child: stays a root
  };
  trace().clear();
  scene.destroyImmediate(&g);
  EXPECT_EQ(trace(), (Trace{"g:disable", "g:destroy"}));
  EXPECT_EQ(scene.objectCount(), 1u);
  ASSERT_NE(scene.find("Survivor"), nullptr);
  EXPECT_EQ(scene.find("Survivor")->transform().parent(), nullptr);
  update();
}

}  // namespace

// Cases found by LifecycleStressTest, kept as plain reproductions.
namespace {

TEST_F(Lifecycle, ReactivationFromATeardownHookStartsNothing) {
  GameObject& root = scene.createObject("Root");
  GameObject& child = scene.createObject("Child", &root.transform());
  child.setActive(false);
  child.addComponent<Probe>("c");
  child.setActive(true);
  root.addComponent<Probe>("r").atDestroy = [&](Probe&) {
    // Switching off first makes the next call a real change. By now the disable pass is over, so
    // an onEnable here would have no onDisable to pair with before c is destroyed.
    child.setActive(false);
    child.setActive(true);  // would re-enable a component whose onDisable already ran
  };
  trace().clear();
  scene.destroyImmediate(&root);
  EXPECT_EQ(trace(), (Trace{"r:disable", "c:disable", "r:destroy", "c:destroy"}));
}

// Removing p runs its onDisable, which destroys the whole object from within. The nested teardown
// must not disable p again, and the outer removal must not destroy it again, so each hook of p and
// q appears once.
TEST_F(Lifecycle, OnDisableDestroyingItsOwnObjectWhileTheComponentIsRemoved) {
  GameObject& g = scene.createObject("G");
  Probe& p = g.addComponent<Probe>("p");
  g.addComponent<Probe>("q");
  p.atDisable = [&](Probe& self) { scene.destroyImmediate(&self.gameObject()); };
  Ref<GameObject> ref(g);
  trace().clear();
  scene.destroyImmediate(&p);
  EXPECT_FALSE(ref);
  EXPECT_EQ(trace(), (Trace{"p:disable", "q:disable", "p:destroy", "q:destroy"}));
}

// The parent's teardown covers a subtree whose child is already in its own onDestroy. That child
// must be left out of the second teardown, so c has one pair of entries, and then the parent and
// sibling follow in the usual two passes.
TEST_F(Lifecycle, ChildDestroyingItsParentFromItsOwnOnDestroy) {
  GameObject& parent = scene.createObject("Parent");
  GameObject& child = scene.createObject("Child", &parent.transform());
  GameObject& sibling = scene.createObject("Sibling", &parent.transform());
  parent.addComponent<Probe>("p");
  sibling.addComponent<Probe>("s");
  child.addComponent<Probe>("c").atDestroy = [&](Probe&) { scene.destroyImmediate(&parent); };
  trace().clear();
  scene.destroyImmediate(&child);
  EXPECT_EQ(trace(), (Trace{"c:disable", "c:destroy", "p:disable", "s:disable", "p:destroy", "s:destroy"}));
  EXPECT_EQ(scene.objectCount(), 0u);
  EXPECT_TRUE(scene.roots().empty());
}

TEST_F(Lifecycle, DeactivationUndoneByAnOnDisable) {
  GameObject& g = scene.createObject("G");
  Probe& a = g.addComponent<Probe>("a");
  g.addComponent<Probe>("b");
  // Limits the callback to its first run, so that later disables, including the one at final
  // teardown, go through.
  bool once = false;
  a.atDisable = [&](Probe& self) {
    if (once) return;
    once = true;
    self.gameObject().setActive(true);
  };
  trace().clear();
  g.setActive(false);
  // a is re-enabled by the nested activation; b must not be disabled on an active object.
  EXPECT_EQ(trace(), (Trace{"a:disable", "a:enable"}));
  EXPECT_TRUE(g.activeInHierarchy());
  update();
  // b shows neither a disable nor an enable, because the outer deactivation stopped once the
  // object was active again. Both first updates appear since nothing had been updated before.
  EXPECT_EQ(trace(), (Trace{"a:disable", "a:enable", "a:first value=0", "b:first value=0", "a:update", "b:update",
                            "a:after", "b:after"}));
  scene.clear();  // while `once` still lives: the teardown runs a's onDisable again
}

// Removing a shifts the components behind it. Counting only the probes, c moves from position 2 to
// 1, so a walk that simply went on to position 2 would end without disabling c. a was already
// disabled, so its removal adds only onDestroy.
TEST_F(Lifecycle, SiblingRemovedDuringDeactivationDoesNotHideTheNextOne) {
  GameObject& g = scene.createObject("G");
  Probe& a = g.addComponent<Probe>("a");
  Probe& b = g.addComponent<Probe>("b");
  g.addComponent<Probe>("c");
  b.atDisable = [&](Probe&) { scene.destroyImmediate(&a); };  // removes one before it
  trace().clear();
  g.setActive(false);
  EXPECT_EQ(trace(), (Trace{"a:disable", "b:disable", "a:destroy", "c:disable"}));
}

// The same callback as in the test before, but now the whole object is being torn down. The nested
// request does not destroy a on the spot: "a:destroy" waits until c is disabled, which keeps the
// two passes apart.
TEST_F(Lifecycle, SiblingRemovedDuringTeardownDoesNotSkipTheNextOnDisable) {
  GameObject& g = scene.createObject("G");
  Probe& a = g.addComponent<Probe>("a");
  Probe& b = g.addComponent<Probe>("b");
  g.addComponent<Probe>("c");
  b.atDisable = [&](Probe&) { scene.destroyImmediate(&a); };  // the teardown handles a in order
  trace().clear();
  scene.destroyImmediate(&g);
  EXPECT_EQ(trace(), (Trace{"a:disable", "b:disable", "c:disable", "a:destroy", "b:destroy", "c:destroy"}));
}

}  // namespace
