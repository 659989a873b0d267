#pragma once
// Frame and physics-step clocks. Scaled time follows timeScale; real time does not.
// Inside a physics step, deltaTime() is the step length and time() the step's time, so
// code written for "frame time" works unchanged in per-step callbacks.
#include <cstdint>

namespace engine {

class Time {
 public:
  // Scaled frame time, or the physics step length inside a physics step (seconds).
  float deltaTime() const { return inPhysicsStep_ ? fixedDeltaTime_ : deltaTime_; }
  // Real frame time, unaffected by timeScale (seconds).
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  // Physics step length in scaled seconds; may change at run time (takes effect next step).
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float h) {
    if (h > 1e-5f) fixedDeltaTime_ = h;
  }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0.0f ? 0.0f : s; }
  // Scaled seconds since start (the current step's time inside a physics step).
  double time() const { return inPhysicsStep_ ? fixedTime_ : time_; }
  double fixedTime() const { return fixedTime_; }
  // Real seconds since start.
  double realtimeSinceStartup() const { return realTime_; }
  // A frame's scaled time is capped at this before physics catches up (seconds).
  float maximumDeltaTime() const { return maximumDeltaTime_; }
  void setMaximumDeltaTime(float v) {
    if (v > 0.0f) maximumDeltaTime_ = v;
  }
  // At most this many physics steps run in one frame; a larger backlog is dropped.
  int maxStepsPerFrame() const { return maxStepsPerFrame_; }
  void setMaxStepsPerFrame(int n) { maxStepsPerFrame_ = n < 1 ? 1 : n; }
  bool inPhysicsStep() const { return inPhysicsStep_; }
  uint64_t frameCount() const { return frameCount_; }
  uint64_t physicsStepCount() const { return stepCount_; }
  int stepsThisFrame() const { return stepsThisFrame_; }

 private:
  friend class World;
  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1.0f;
  float maximumDeltaTime_ = 1.0f / 3.0f;
  int maxStepsPerFrame_ = 8;
  double time_ = 0.0;
  double fixedTime_ = 0.0;
  double realTime_ = 0.0;
  double accumulator_ = 0.0;
  bool inPhysicsStep_ = false;
  uint64_t frameCount_ = 0;
  uint64_t stepCount_ = 0;
  int stepsThisFrame_ = 0;
};

}  // namespace engine
