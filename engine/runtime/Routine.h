#pragma once
// Timed routines as C++20 coroutines, owned by a component:
//
//   Routine Door::open() {
//     co_await waitSeconds(0.5f);      // scaled time
//     co_await waitRealSeconds(1.0f);  // unscaled time
//     co_await nextFrame();            // resumes in the next frame's routine phase
//     co_await nextPhysicsStep();      // resumes after the next physics step (and its contacts)
//   }
//   world().startRoutine(*this, open());
//
// A started routine runs at once up to its first wait. Routines stop (their frame is destroyed
// at the next suspension) when the owning component is disabled or destroyed.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class RoutineScheduler;

struct RoutineWait {
  enum Kind : uint8_t { None, ScaledSeconds, RealSeconds, NextFrame, NextPhysicsStep };
  Kind kind = None;
  float seconds = 0.0f;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }  // failures are never thrown across the game

    struct Awaiter {
      promise_type* p;
      RoutineWait w;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type>) noexcept { p->wait = w; }
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(RoutineWait w) { return Awaiter{this, w}; }
  };

  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

 private:
  friend class RoutineScheduler;
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> release() { return std::exchange(h_, {}); }
  std::coroutine_handle<promise_type> h_;
};

inline RoutineWait waitSeconds(float s) { return {RoutineWait::ScaledSeconds, s}; }
inline RoutineWait waitRealSeconds(float s) { return {RoutineWait::RealSeconds, s}; }
inline RoutineWait nextFrame() { return {RoutineWait::NextFrame, 0.0f}; }
inline RoutineWait nextPhysicsStep() { return {RoutineWait::NextPhysicsStep, 0.0f}; }

}  // namespace engine
