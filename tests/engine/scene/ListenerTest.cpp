// SceneListener: the structural notifications physics and routines depend on.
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

// A listener and the Probe components write into one shared trace, so each test compares a single
// sequence in which component hooks and scene notifications appear in the order they ran. The
// fixture empties that trace and registers the listener before a test body starts. Tests then
// clear the trace again after their setup steps, so that an expectation covers just the action
// under test. The last test uses small component types to check when a game object starts and
// stops counting as a contact listener.
class Recorder : public SceneListener {
 public:
  void onComponentDisabled(Component& c) override { trace().push_back(std::string("L disabled ") + name(c)); }
  void onComponentDestroyed(Component& c) override { trace().push_back(std::string("L destroyed ") + name(c)); }
  void onLayerChanged(GameObject& g) override { trace().push_back("L layer " + g.name() + " " + std::to_string(g.layer())); }
  void onParentChanged(Transform& t) override { trace().push_back("L parent " + t.gameObject().name()); }
  void onSceneCleared() override { trace().push_back("L cleared"); }
  void onContactListenersChanged(GameObject& g) override {
    trace().push_back("L listeners " + g.name() + (g.hasContactListeners() ? " on" : " off"));
  }

 private:
  // A Probe is named by its id, so several probes on one object stay distinguishable; other
  // components, such as Transform, fall back to their type name.
  static std::string name(Component& c) {
    if (auto* p = dynamic_cast<Probe*>(&c)) return p->id;
    return c.typeName();
  }
};

// Components that do or do not override contact and trigger hooks.
class Quiet final : public Component {
  ZOV_COMPONENT(Quiet)
 public:
  void onUpdate() override {}
};
class TriggerStayOnly : public Component {
  ZOV_COMPONENT(TriggerStayOnly)
 public:
  void onTriggerStay(Collider&) override {}
};
class ContactEndOnly final : public Component {
  ZOV_COMPONENT(ContactEndOnly)
 public:
  void onContactEnd(const Contact&) override {}
};
class InheritsTriggerStay final : public TriggerStayOnly {
  ZOV_COMPONENT(InheritsTriggerStay)
};

class Listeners : public ::testing::Test {
 protected:
  void SetUp() override {
    trace().clear();
    scene.addListener(&rec);
  }
  // Declared before the scene because members are destroyed in reverse order: the scene, which was
  // given a pointer to rec, goes first.
  Recorder rec;
  Scene scene;
};

TEST_F(Listeners, DisableAndDestroyAreHeardAfterTheComponentsOwnHook) {
  GameObject& g = scene.createObject("G");
  Probe& p = g.addComponent<Probe>("p");
  trace().clear();
  p.setEnabled(false);
  EXPECT_EQ(trace(), (Trace{"p:disable", "L disabled p"}));
  // Enabled again so that destruction has to disable the component first, which puts both pairs of
  // records in the trace.
  p.setEnabled(true);
  trace().clear();
  scene.destroyImmediate(&p);
  EXPECT_EQ(trace(), (Trace{"p:disable", "L disabled p", "p:destroy", "L destroyed p"}));
  trace().clear();
  g.addComponent<Probe>("q");
  g.setActive(false);
  // Deactivation visits the components in the order they were added, so Transform comes first; it
  // writes no hook record of its own, only the listener does.
  EXPECT_EQ(trace(), (Trace{"q:create", "q:enable", "L disabled Transform", "q:disable", "L disabled q"}));
  trace().clear();
  scene.destroyImmediate(&g);
  // Already disabled by the deactivation: only the destruction is heard.
  EXPECT_EQ(trace(), (Trace{"q:destroy", "L destroyed Transform", "L destroyed q"}));
}

TEST_F(Listeners, LayerAndParentChanges) {
  GameObject& a = scene.createObject("A");
  GameObject& b = scene.createObject("B");
  trace().clear();
  a.setLayer(8);
  a.setLayer(8);   // unchanged
  a.setLayer(32);  // out of range: ignored
  a.setLayer(-1);
  EXPECT_EQ(a.layer(), 8);
  b.transform().setParent(&a.transform());
  b.transform().setParent(&a.transform());  // same parent
  EXPECT_FALSE(a.transform().setParent(&b.transform()));  // refused: no notification
  EXPECT_EQ(trace(), (Trace{"L layer A 8", "L parent B"}));
  trace().clear();
  scene.removeListener(&rec);
  a.setLayer(3);
  EXPECT_TRUE(trace().empty());
  scene.addListener(&rec);
  scene.clear();
  // Stops the test here if nothing was recorded, since front() on an empty vector is undefined.
  ASSERT_FALSE(trace().empty());
  EXPECT_EQ(trace().front(), "L cleared");
  EXPECT_EQ(scene.objectCount(), 0u);
}

}  // namespace

// A type listens to contacts when it (or a base) overrides any contact or trigger hook; its
// object counts it from add until destroy, enabled or not, and listeners hear only the changes
// between none and some.
TEST_F(Listeners, ContactListenersAreDeclaredByTheTypeAndCountedUntilDestroyed) {
  GameObject& g = scene.createObject("G");
  struct Row {
    const Component& c;
    bool listens;
  };
  const Quiet& quiet = g.addComponent<Quiet>();
  EXPECT_FALSE(g.hasContactListeners());
  trace().clear();
  auto& stay = g.addComponent<TriggerStayOnly>();
  auto& end = g.addComponent<ContactEndOnly>();
  const auto& inherits = g.addComponent<InheritsTriggerStay>();
  for (const Row& r : {Row{g.transform(), false}, Row{quiet, false}, Row{stay, true}, Row{end, true}, Row{inherits, true}})
    EXPECT_EQ(r.c.listensToContacts(), r.listens) << r.c.typeName();
  // Three listening components were added but there is one record: only the step from 0 to 1 is
  // announced.
  EXPECT_EQ(trace(), (Trace{"L listeners G on"}));
  trace().clear();
  stay.setEnabled(false);
  g.setActive(false);
  EXPECT_TRUE(g.hasContactListeners());
  // The count goes from 3 to 2 here and to 1 on the next line, so the object still listens.
  scene.destroyImmediate(&stay);
  scene.destroyImmediate(g.getComponent<InheritsTriggerStay>());
  EXPECT_TRUE(g.hasContactListeners());
  trace().clear();
  scene.destroyImmediate(&end);
  // No "L disabled" record appears, because the inactive object had already disabled the
  // component.
  EXPECT_EQ(trace(), (Trace{"L listeners G off", "L destroyed ContactEndOnly"}));
  EXPECT_FALSE(g.hasContactListeners());
  g.addComponent<ContactEndOnly>();
  trace().clear();
  scene.destroyImmediate(&g);
  // When the whole object goes, "off" is heard before any component's destruction, even though the
  // listening component is destroyed last.
  EXPECT_EQ(trace(), (Trace{"L listeners G off", "L destroyed Transform", "L destroyed Quiet", "L destroyed ContactEndOnly"}));
}
