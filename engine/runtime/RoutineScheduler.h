#pragma once
// Runs the routines and delayed calls of one World. Entries are kept in start order, so two
// routines due in the same phase resume in the order they were started.
#include "engine/runtime/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Time;

class RoutineScheduler {
 public:
  using Id = uint64_t;
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Starts r for owner and runs it to its first wait. Returns 0 if it finished at once.
  // A routine started from inside kMaxNestedStarts routine bodies that have not reached their
  // first wait yet (a routine that starts itself before waiting) is not run: one error
  // "Routine nested too deep: <owner>.<type>" per runaway chain, and 0 is returned.
  Id start(Component& owner, Routine r);
  static constexpr int kMaxNestedStarts = 64;
  void stop(Id id);
  void stopAll(const Component& owner);
  bool isRunning(Id id) const;
  size_t count() const;

  // Calls fn after delay seconds (scaled, or real), unless its owner is destroyed first.
  // A null owner makes the call unconditional.
  Id invoke(Component* owner, float delay, std::function<void()> fn, bool realTime = false);
  void cancelInvoke(Id id);
  void cancelInvokes(const Component& owner);

  enum class Phase { AfterPhysicsStep, Frame };
  // Resumes routines due in this phase; in the frame phase also runs due delayed calls first.
  void run(Phase phase);

 private:
  struct Entry {
    Id id;
    Ref<Component> owner;
    const Component* ownerRaw;
    std::coroutine_handle<Routine::promise_type> h;
    double dueScaled = 0.0;
    double dueReal = 0.0;
    uint64_t startedFrame = 0;
    uint64_t startedStep = 0;
    bool stopRequested = false;
    bool running = false;
  };
  struct Call {
    Id id;
    Ref<Component> owner;
    bool hasOwner;
    double due;
    bool realTime;
    std::function<void()> fn;
    bool cancelled = false;
  };
  void arm(Entry& e);
  bool due(const Entry& e, Phase phase) const;
  void resume(size_t index);
  void compact();

  const Time& time_;
  std::vector<Entry> entries_;
  std::vector<Call> calls_;
  Id nextId_ = 1;
  int depth_ = 0;
  int startDepth_ = 0;             // start() calls in progress, nested
  bool tooDeepReported_ = false;   // this runaway chain has logged its error
};

}  // namespace engine
