// EventList: designer bindings, run-time handlers, and re-entrancy during an invoke.
#include "engine/runtime/EventList.h"
#include "engine/runtime/World.h"
#include "tests/engine/scene/Probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using zovtest::trace;
using Trace = std::vector<std::string>;

namespace {

// A component with designer-callable operations, as scene files bind them.
class Bell : public Component {
  ZOV_COMPONENT(Bell)
 public:
  explicit Bell(std::string id = "bell") : id(std::move(id)) {}
  std::string id;
  void Ring() { trace().push_back(id + ".Ring"); }
  void Mute() { trace().push_back(id + ".Mute"); }
  void visit(FieldVisitor& v) override {
    v.field("id", id);
    v.method("Ring", this, &Bell::Ring);
    v.method("Mute", this, &Bell::Mute);
  }
};

// Owns an event list as a field.
class Holder : public Component {
  ZOV_COMPONENT(Holder)
 public:
  EventList onHit;
};

class EventLists : public ::testing::Test {
 protected:
  void SetUp() override { trace().clear(); }
  std::function<void()> say(const std::string& s) {
    return [s] { trace().push_back(s); };
  }
  World world;
  Scene& scene = world.scene();
  EventList list;
};

TEST_F(EventLists, BindingsFirstInFileOrderThenHandlersInAddOrder) {
  GameObject& a = scene.createObject("A");
  a.addComponent<Bell>("a");
  GameObject& b = scene.createObject("B");
  b.addComponent<Bell>("b");
  list.add(say("h1"));
  list.addBinding({Ref<GameObject>(b), "Bell", "Ring"});
  list.add(say("h2"));
  list.addBinding({Ref<GameObject>(a), "Bell", "Mute"});
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"b.Ring", "a.Mute", "h1", "h2"}));
  EXPECT_EQ(list.bindingCount(), 2u);
  EXPECT_EQ(list.runtimeCount(), 2u);
  EXPECT_EQ(list.bindings()[0].method, "Ring");
}

TEST_F(EventLists, BindingsToMissingTargetsOperationsOrTypesAreSkipped) {
  GameObject& a = scene.createObject("A");
  a.addComponent<Bell>("a");
  GameObject& gone = scene.createObject("Gone");
  gone.addComponent<Bell>("gone");
  list.addBinding({Ref<GameObject>(gone), "Bell", "Ring"});
  list.addBinding({Ref<GameObject>(a), "Bell", "NoSuchOperation"});
  list.addBinding({Ref<GameObject>(a), "NoSuchType", "Ring"});
  list.addBinding({Ref<GameObject>(), "Bell", "Ring"});
  list.addBinding({Ref<GameObject>(a), "Bell", "Ring"});
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"gone.Ring", "a.Ring"}));
  scene.destroyImmediate(&gone);
  trace().clear();
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"a.Ring"}));
  // The target's component removed, then a new one added: the binding finds the new one.
  scene.destroyImmediate(a.getComponent<Bell>());
  list.invoke();
  a.addComponent<Bell>("a2");
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"a.Ring", "a2.Ring"}));
  EXPECT_TRUE(EventList::findMethod(*a.getComponent<Bell>(), "Mute"));
  EXPECT_FALSE(EventList::findMethod(*a.getComponent<Bell>(), "Nope"));
}

TEST_F(EventLists, RemoveByToken) {
  const auto t1 = list.add(say("1"));
  const auto t2 = list.add(say("2"));
  list.add(say("3"));
  EXPECT_NE(t1, t2);
  list.remove(t2);
  list.remove(t2);     // already removed
  list.remove(99999);  // unknown
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"1", "3"}));
  list.removeAllRuntime();
  list.invoke();
  EXPECT_EQ(trace().size(), 2u);
  EXPECT_EQ(list.runtimeCount(), 0u);
}

TEST_F(EventLists, HandlersAddedDuringAnInvokeRunNextTime) {
  bool added = false;
  list.add([&] {
    trace().push_back("adder");
    if (!added) {
      added = true;
      list.add(say("new"));
    }
  });
  list.add(say("old"));
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"adder", "old"}));
  trace().clear();
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"adder", "old", "new"}));
}

TEST_F(EventLists, HandlersRemovedDuringAnInvokeAreSkipped) {
  EventList::Token later = 0, self = 0;
  list.add([&] {
    trace().push_back("remover");
    list.remove(later);
  });
  self = list.add([&] {
    trace().push_back("self-remover");
    list.remove(self);  // removing the running handler is safe
  });
  later = list.add(say("later"));
  list.add(say("last"));
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"remover", "self-remover", "last"}));
  trace().clear();
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"remover", "last"}));
  EXPECT_EQ(list.runtimeCount(), 2u);
}

TEST_F(EventLists, HandlersOfDestroyedOwnersAreSkipped) {
  GameObject& a = scene.createObject("A");
  Bell& owner = a.addComponent<Bell>("a");
  GameObject& b = scene.createObject("B");
  Bell& doomed = b.addComponent<Bell>("b");
  Ref<GameObject> bref(b);
  list.add([&] {
    trace().push_back("killer");
    scene.destroyImmediate(bref.get());  // during the invoke, before b's handler
  }, &owner);
  list.add(say("b's handler"), &doomed);
  list.add(say("unowned"));
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"killer", "unowned"}));
  // A destroyed owner's handler stays skipped; a disabled owner's still runs.
  trace().clear();
  owner.setEnabled(false);
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"killer", "unowned"}));
  // Deferred destruction: the handler runs until the end of the frame, then no more.
  trace().clear();
  scene.destroy(&a);
  list.invoke();
  world.frame(0.02f);
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"killer", "unowned", "unowned"}));
}

TEST_F(EventLists, HandlersThatRemoveEverythingOrClearBindings) {
  GameObject& a = scene.createObject("A");
  a.addComponent<Bell>("a");
  list.addBinding({Ref<GameObject>(a), "Bell", "Ring"});
  list.add([&] {
    trace().push_back("clear");
    list.removeAllRuntime();
    list.clearBindings();
    list.add(say("fresh"));
  });
  list.add(say("never"));
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"a.Ring", "clear"}));
  trace().clear();
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"fresh"}));
}

TEST_F(EventLists, NestedInvoke) {
  int depth = 0;
  EventList::Token inner = 0;
  list.add([&] {
    trace().push_back("outer " + std::to_string(depth));
    if (depth++ == 0) {
      list.invoke();  // runs the whole list again, nested
      list.remove(inner);
    }
  });
  inner = list.add([&] { trace().push_back("second " + std::to_string(depth)); });
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"outer 0", "outer 1", "second 2"}));
  trace().clear();
  list.invoke();
  EXPECT_EQ(trace(), (Trace{"outer 2"}));
  EXPECT_EQ(list.runtimeCount(), 1u);
}

TEST_F(EventLists, HandlerDestroyingItsOwnListOwnerDuringAnInvoke) {
  // A component owning the list destroys itself from a handler; later handlers are skipped by
  // owner and the list (a member of a live object) is not touched after it.
  GameObject& a = scene.createObject("A");
  Holder& h = a.addComponent<Holder>();
  GameObject& keeper = scene.createObject("Keeper");
  Bell& k = keeper.addComponent<Bell>("k");
  h.onHit.add([&] { trace().push_back("first"); }, &k);
  h.onHit.add([&] {
    trace().push_back("destroyer");
    scene.destroy(&a);  // deferred: the list stays valid for the rest of this invoke
  }, &k);
  h.onHit.add(say("after"), &k);
  h.onHit.invoke();
  world.frame(0.02f);
  EXPECT_EQ(trace(), (Trace{"first", "destroyer", "after"}));
}

}  // namespace

namespace {

TEST_F(EventLists, HandlerImmediatelyDestroyingTheListsOwnerEndsTheInvoke) {
  // The list is a field of the component being freed: the invoke must stop touching it.
  GameObject& a = scene.createObject("A");
  Holder& h = a.addComponent<Holder>();
  h.onHit.add(say("first"));
  h.onHit.add([&] {
    trace().push_back("destroyer");
    scene.destroyImmediate(&a);
  });
  h.onHit.add(say("after"));
  h.onHit.invoke();
  EXPECT_EQ(trace(), (Trace{"first", "destroyer"}));
}

TEST_F(EventLists, HandlerImmediatelyDestroyingTheListsOwnerInANestedInvoke) {
  GameObject& a = scene.createObject("A");
  Holder& h = a.addComponent<Holder>();
  bool nested = false;
  h.onHit.add([&] {
    trace().push_back(nested ? "inner" : "outer");
    if (!nested) {
      nested = true;
      h.onHit.invoke();
      trace().push_back("back in outer");
    } else {
      scene.destroyImmediate(&a);
    }
  });
  h.onHit.add(say("never"));
  h.onHit.invoke();
  EXPECT_EQ(trace(), (Trace{"outer", "inner", "back in outer"}));
}

}  // namespace

namespace {
// Invokes its own event list from a designer-callable operation, as a scene binding an
// object's event to an operation that raises the same event does.
class Echo : public Component {
  ZOV_COMPONENT(Echo)
 public:
  EventList said;
  int calls = 0;
  void Say() {
    ++calls;
    said.invoke();
  }
  void visit(FieldVisitor& v) override {
    v.field("said", said);
    v.method("Say", this, &Echo::Say);
  }
};
}  // namespace

TEST_F(EventLists, ASelfCallingBindingStopsAtTheDepthBoundWithOneErrorAndCanRunAgain) {
  GameObject& g = scene.createObject("Echoer");
  Echo& e = g.addComponent<Echo>();
  e.said.addBinding({Ref<GameObject>(g), "Echo", "Say"});
  for (int round = 1; round <= 2; ++round) {
    e.calls = 0;
    e.said.invoke();
    EXPECT_EQ(e.calls, EventList::kMaxNestedInvokes) << "round " << round;
    EXPECT_EQ(world.log().count("Event list nested too deep: Echoer.Echo.Say"), static_cast<size_t>(round))
        << "one error per runaway chain";
  }
}

TEST_F(EventLists, TwoListsCallingEachOtherAreBoundedToo) {
  GameObject& a = scene.createObject("A");
  Holder& ha = a.addComponent<Holder>();
  GameObject& b = scene.createObject("B");
  Holder& hb = b.addComponent<Holder>();
  int runs = 0;
  ha.onHit.add([&] { ++runs; hb.onHit.invoke(); }, &ha);
  hb.onHit.add([&] { ++runs; ha.onHit.invoke(); }, &hb);
  ha.onHit.invoke();
  EXPECT_EQ(runs, 2 * EventList::kMaxNestedInvokes);
  EXPECT_EQ(world.log().errorCount(), 1u);
  EXPECT_EQ(ha.onHit.runtimeCount(), 1u) << "nothing removed by the refusal";
}

namespace {

// Operations of one name taking nothing, a bool, an int or a float, as a component lists them.
class Dial : public Component {
  ZOV_COMPONENT(Dial)
 public:
  void Set() { trace().push_back("Set()"); }
  void SetBool(bool b) { trace().push_back(std::string("Set(bool ") + (b ? "true" : "false") + ")"); }
  void SetInt(int i) { trace().push_back("Set(int " + std::to_string(i) + ")"); }
  void SetFloat(float f) { trace().push_back("Set(float " + std::to_string(f) + ")"); }
  std::string offers;  // which of the four this dial lists under "Set": n, b, i, f
  void visit(FieldVisitor& v) override {
    if (offers.find('n') != std::string::npos) v.method("Set", this, &Dial::Set);
    if (offers.find('b') != std::string::npos) v.method("Set", this, &Dial::SetBool);
    if (offers.find('i') != std::string::npos) v.method("Set", this, &Dial::SetInt);
    if (offers.find('f') != std::string::npos) v.method("Set", this, &Dial::SetFloat);
  }
};

TEST_F(EventLists, ValuesAndFixedArgumentsPickTheOperationOfTheirKind) {
  struct Case {
    std::string offers;
    EventArg fixed, value;
    std::string called;  // "" when the binding cannot run
  };
  const std::vector<Case> cases = {
      {"n", {}, {}, "Set()"},
      {"nf", {}, EventArg::of(0.25f), "Set(float 0.250000)"},
      {"n", {}, EventArg::of(0.25f), "Set()"},  // the value is dropped for an argument-less operation
      {"nb", {}, EventArg::of(0.25f), "Set()"},
      {"b", {}, EventArg::of(true), "Set(bool true)"},
      {"b", {}, EventArg::of(0.25f), ""},
      {"f", {}, {}, ""},
      {"nf", EventArg::of(3), EventArg::of(0.25f), "Set(float 3.000000)"},  // fixed wins; whole feeds float
      {"if", EventArg::of(3), {}, "Set(int 3)"},
      {"i", EventArg::of(0.5f), {}, ""},  // a number never truncates into a whole-number operation
      {"n", EventArg::of(false), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offers + " -> " + c.called);
    trace().clear();
    GameObject& g = scene.createObject("D");
    g.addComponent<Dial>().offers = c.offers;
    EventList l;
    l.addBinding({Ref<GameObject>(&g), "Dial", "Set", c.fixed});
    l.invoke(c.value);
    EXPECT_EQ(trace(), c.called.empty() ? Trace{} : Trace{c.called});
    const MethodSet set = EventList::findMethods(*g.getComponent<Dial>(), "Set");
    EXPECT_EQ(set.accepts(c.fixed), c.fixed.kind == EventArg::Kind::None ? set.any() : !c.called.empty());
    scene.destroyImmediate(&g);
  }
}

}  // namespace
