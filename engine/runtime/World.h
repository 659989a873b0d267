#pragma once
// World: the host's one frame loop. It owns the scene, the clocks, the log, the random
// source, routines and delayed calls, and the plugged-in systems.
//
// Frame order (frame(realDeltaTime)):
//   1. systems' beginFrame (input)
//   2. physics steps, 0..maxStepsPerFrame, each: systems' beforePhysicsStep, first updates,
//      per-physics-step callbacks, systems' physicsStep (solver, then contacts and triggers),
//      routines waiting for the next physics step
//   3. first updates, per-frame callbacks
//   4. systems' animate (clips posed, IK-pass callbacks, IK solve)
//   5. after-animation callbacks
//   6. delayed calls and routines due
//   7. end-of-frame destruction, then systems' endFrame (scene loads)
#include "engine/runtime/EventList.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/RoutineScheduler.h"
#include "engine/runtime/Time.h"
#include "engine/runtime/WorldSystem.h"
#include "engine/scene/Scene.h"

#include <memory>
#include <vector>

namespace engine {

class World final : public SceneListener {
 public:
  World();
  ~World() override;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Scene& scene() { return *scene_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  RoutineScheduler& routines() { return routines_; }

  // Adds a system; the world owns it. Systems are called in the order added.
  template <class T, class... Args>
  T& addSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *s;
    systems_.push_back(std::move(s));
    return ref;
  }
  // The first system of type T, or null.
  template <class T>
  T* system() const {
    for (const auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // Runs one whole frame; realDeltaTime is the real time since the previous frame (s).
  void frame(float realDeltaTime);

  // --- routines and delayed calls (see RoutineScheduler) ---
  RoutineScheduler::Id startRoutine(Component& owner, Routine r) { return routines_.start(owner, std::move(r)); }
  void stopRoutine(RoutineScheduler::Id id) { routines_.stop(id); }
  void stopRoutines(Component& owner) { routines_.stopAll(owner); }
  RoutineScheduler::Id invoke(Component* owner, float delay, std::function<void()> fn, bool realTime = false) {
    return routines_.invoke(owner, delay, std::move(fn), realTime);
  }
  // Destroys g after delay scaled seconds (at the end of that frame); ignored if gone by then.
  void destroy(GameObject* g, float delay);
  void destroy(GameObject* g) { scene_->destroy(g); }

  // SceneListener: stop routines of disabled and destroyed components.
  void onComponentDisabled(Component& c) override { routines_.stopAll(c); }
  void onComponentDestroyed(Component& c) override {
    routines_.stopAll(c);
    routines_.cancelInvokes(c);
  }

 private:
  void physicsStep();

  Time time_;
  Log log_;
  Random random_;
  RoutineScheduler routines_;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
  std::unique_ptr<Scene> scene_;  // last member but destroyed first in ~World
};

}  // namespace engine
