#pragma once
// Test components that write every hook call into one shared trace ("id:hook"), with optional
// per-hook actions so a test can act from inside a callback.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zovtest {

inline std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

class Probe : public engine::Component {
  ZOV_COMPONENT(Probe)
 public:
  explicit Probe(std::string id = "probe") : id(std::move(id)) {}

  std::string id;
  int value = 0;  // a "designer field" tests write right after addComponent
  std::function<void(Probe&)> atCreate, atEnable, atDisable, atDestroy, atFirst, atUpdate, atStep, atAfter;

  void onCreate() override { note("create", atCreate); }
  void onEnable() override { note("enable", atEnable); }
  void onDisable() override { note("disable", atDisable); }
  void onDestroy() override { note("destroy", atDestroy); }
  void onFirstUpdate() override {
    trace().push_back(id + ":first value=" + std::to_string(value));
    if (atFirst) atFirst(*this);
  }
  void onUpdate() override { note("update", atUpdate); }
  void onPhysicsStep() override { note("step", atStep); }
  void onAfterAnimation() override { note("after", atAfter); }

 private:
  void note(const char* hook, const std::function<void(Probe&)>& action) {
    trace().push_back(id + ":" + hook);
    if (action) action(*this);
  }
};

// Overrides only the per-step hook: it must drop out of the update and after-animation lists.
class StepOnly : public engine::Component {
  ZOV_COMPONENT(StepOnly)
 public:
  explicit StepOnly(std::string id = "step") : id(std::move(id)) {}
  std::string id;
  void onPhysicsStep() override { trace().push_back(id + ":step"); }
};

// Overrides no hook at all.
class Idle : public engine::Component {
  ZOV_COMPONENT(Idle)
};

// Runs at a chosen place within each callback point.
class Ordered : public engine::Component {
  ZOV_COMPONENT(Ordered)
 public:
  Ordered(std::string id, int order) : id(std::move(id)), order_(order) {}
  std::string id;
  int executionOrder() const override { return order_; }
  void onUpdate() override { trace().push_back(id); }

 private:
  int order_;
};

}  // namespace zovtest
