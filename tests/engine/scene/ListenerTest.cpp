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

class Recorder : public SceneListener {
 public:
  void onComponentDisabled(Component& c) override { trace().push_back(std::string("L disabled ") + name(c)); }
  void onComponentDestroyed(Component& c) override { trace().push_back(std::string("L destroyed ") + name(c)); }
  void onLayerChanged(GameObject& g) override { trace().push_back("L layer " + g.name() + " " + std::to_string(g.layer())); }
  void onParentChanged(Transform& t) override { trace().push_back("L parent " + t.gameObject().name()); }
  void onSceneCleared() override { trace().push_back("L cleared"); }

 private:
  static std::string name(Component& c) {
    if (auto* p = dynamic_cast<Probe*>(&c)) return p->id;
    return c.typeName();
  }
};

class Listeners : public ::testing::Test {
 protected:
  void SetUp() override {
    trace().clear();
    scene.addListener(&rec);
  }
  Recorder rec;
  Scene scene;
};

TEST_F(Listeners, DisableAndDestroyAreHeardAfterTheComponentsOwnHook) {
  GameObject& g = scene.createObject("G");
  Probe& p = g.addComponent<Probe>("p");
  trace().clear();
  p.setEnabled(false);
  EXPECT_EQ(trace(), (Trace{"p:disable", "L disabled p"}));
  p.setEnabled(true);
  trace().clear();
  scene.destroyImmediate(&p);
  EXPECT_EQ(trace(), (Trace{"p:disable", "L disabled p", "p:destroy", "L destroyed p"}));
  trace().clear();
  g.addComponent<Probe>("q");
  g.setActive(false);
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
  ASSERT_FALSE(trace().empty());
  EXPECT_EQ(trace().front(), "L cleared");
  EXPECT_EQ(scene.objectCount(), 0u);
}

}  // namespace
