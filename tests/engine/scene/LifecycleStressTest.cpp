// Random structural changes, many of them made from inside lifecycle hooks, checked against
// the pairing rules after every step: onCreate and onDestroy at most once and paired, onEnable
// and onDisable alternating and matching "created, enabled and active in hierarchy", first
// update at most once and only after creation. The sanitizer build checks memory on top.
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Counts {
  int create = 0, enable = 0, disable = 0, destroy = 0, first = 0;
  bool freed = false;
};

struct Chaos;

struct Harness {
  Scene* scene = nullptr;
  uint32_t state = 1;
  int depth = 0;  // hook nesting, bounded so actions do not recurse without end
  int nextId = 1;
  std::map<int, Counts> counts;
  std::vector<Ref<GameObject>> objects;
  std::vector<std::string> violations;

  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int pick(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  GameObject* anyObject() {
    if (objects.empty()) return nullptr;
    return objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))].get();
  }
  void act(int chancePercent);
};

Harness* h = nullptr;

struct Chaos : Component {
  ZOV_COMPONENT(Chaos)
 public:
  Chaos() : id(h->nextId++) { h->counts[id]; }
  ~Chaos() override { h->counts[id].freed = true; }
  int id;
  void onCreate() override { ++h->counts[id].create; h->act(15); }
  void onEnable() override { ++h->counts[id].enable; h->act(15); }
  void onDisable() override { ++h->counts[id].disable; h->act(15); }
  void onDestroy() override { ++h->counts[id].destroy; h->act(15); }
  void onFirstUpdate() override { ++h->counts[id].first; h->act(15); }
  void onUpdate() override { h->act(10); }
  void onPhysicsStep() override { h->act(10); }
};

void Harness::act(int chancePercent) {
  if (depth >= 3 || pick(100) >= chancePercent) return;
  ++depth;
  GameObject* g = anyObject();
  // Weights out of 20: create 5, add 2, destroy 2, destroy now 1, activate 3, re-parent 3,
  // enable 2, remove component 1, remove component now 1.
  static const int kAction[20] = {0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 4, 4, 4, 5, 5, 5, 6, 6, 7, 8};
  switch (kAction[pick(20)]) {
    case 0:
      if (objects.size() < 400) {
        GameObject* parent = anyObject();
        GameObject& n = scene->createObject("n", parent && pick(2) ? &parent->transform() : nullptr);
        objects.emplace_back(&n);
        if (pick(2)) n.setActive(false);
        n.addComponent<Chaos>();
      }
      break;
    case 1:
      if (g) g->addComponent<Chaos>();
      break;
    case 2: scene->destroy(g); break;
    case 3: scene->destroyImmediate(g); break;
    case 4:
      if (g) g->setActive(pick(2) == 0);
      break;
    case 5:
      if (g) {
        GameObject* p = anyObject();
        g->transform().setParent(p && pick(3) ? &p->transform() : nullptr, pick(2) == 0);
      }
      break;
    case 6:
      if (g)
        if (Chaos* c = g->getComponent<Chaos>()) c->setEnabled(pick(2) == 0);
      break;
    case 7:
      if (g)
        if (Chaos* c = g->getComponent<Chaos>()) scene->destroy(c);
      break;
    case 8:
      if (g)
        if (Chaos* c = g->getComponent<Chaos>()) scene->destroyImmediate(c);
      break;
    default: break;
  }
  --depth;
}

void check(Harness& hs, int step) {
  std::vector<Chaos*> live;
  hs.scene->findObjectsOfType(live, true);
  for (Chaos* c : live) {
    const Counts& k = hs.counts[c->id];
    const int on = k.enable - k.disable;
    const bool shouldBeOn = k.create == 1 && c->isActiveAndEnabled();
    auto fail = [&](const char* what) {
      hs.violations.push_back("step " + std::to_string(step) + " component " + std::to_string(c->id) + ": " + what);
    };
    if (k.create > 1) fail("created twice");
    if (k.destroy != 0) fail("destroyed but alive");
    if (on != (shouldBeOn ? 1 : 0)) fail("enable/disable out of step with its state");
    if (k.first > 1) fail("first update twice");
    if (k.first == 1 && k.create == 0) fail("first update before create");
  }
  for (const auto& [id, k] : hs.counts) {
    if (!k.freed) continue;
    if (k.enable != k.disable) hs.violations.push_back("freed component " + std::to_string(id) + " left enabled");
    if (k.destroy != k.create) hs.violations.push_back("freed component " + std::to_string(id) + " create/destroy unpaired");
  }
}

class LifecycleStress : public ::testing::TestWithParam<uint32_t> {};

TEST_P(LifecycleStress, PairingRulesHoldUnderRandomChanges) {
  Harness hs;
  h = &hs;
  hs.state = GetParam();
  {
    Scene scene;
    hs.scene = &scene;
    for (int i = 0; i < 10; ++i) {
      GameObject& g = scene.createObject("root");
      hs.objects.emplace_back(&g);
      g.addComponent<Chaos>();
    }
    for (int step = 0; step < 400; ++step) {
      for (int k = 0; k < 3; ++k) hs.act(100);
      while (scene.objectCount() < 20) {  // keep a population to act on
        GameObject& g = scene.createObject("refill");
        hs.objects.emplace_back(&g);
        g.addComponent<Chaos>();
      }
      scene.runFirstUpdates();
      scene.runHook(Component::kPhysicsStepHook);
      scene.runFirstUpdates();
      scene.runHook(Component::kUpdateHook);
      scene.runHook(Component::kAfterAnimationHook);
      scene.flushDestroyed();
      check(hs, step);
      if (!hs.violations.empty()) break;
      if (hs.objects.size() > 200) {  // forget handles to freed objects
        std::vector<Ref<GameObject>> keep;
        for (const auto& r : hs.objects)
          if (r) keep.push_back(r);
        hs.objects.swap(keep);
      }
    }
    hs.depth = 3;  // no more actions during shutdown
  }
  for (const auto& [id, k] : hs.counts) {
    EXPECT_TRUE(k.freed) << id;
    EXPECT_EQ(k.enable, k.disable) << id;
    EXPECT_EQ(k.create, k.destroy) << id;
  }
  for (const std::string& v : hs.violations) ADD_FAILURE() << v;
  h = nullptr;
}

// 3000 seeds passed under the sanitizers when this was written; these few run on every build.
INSTANTIATE_TEST_SUITE_P(Seeds, LifecycleStress, ::testing::Range(1u, 25u));

}  // namespace
