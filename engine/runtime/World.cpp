#include "engine/runtime/World.h"

#include <algorithm>

namespace engine {

World::World() : routines_(time_), scene_(std::make_unique<Scene>(this)) { scene_->addListener(this); }

World::~World() {
  // Objects go first, while the systems they unregister from still exist.
  scene_->clear();
  scene_.reset();
  systems_.clear();
}

void World::destroy(GameObject* g, float delay) {
  if (!g) return;
  if (delay <= 0.0f) {
    scene_->destroy(g);
    return;
  }
  Ref<GameObject> ref(g);
  routines_.invoke(nullptr, delay, [this, ref] { scene_->destroy(ref.get()); });
}

void World::physicsStep() {
  const float h = time_.fixedDeltaTime_;
  time_.inPhysicsStep_ = true;
  time_.fixedTime_ += h;
  ++time_.stepCount_;
  for (auto& s : systems_) s->beforePhysicsStep(h);
  scene_->runFirstUpdates();
  scene_->runHook(Component::kPhysicsStepHook);
  for (auto& s : systems_) s->physicsStep(h);
  routines_.run(RoutineScheduler::Phase::AfterPhysicsStep);
  time_.inPhysicsStep_ = false;
}

void World::frame(float realDeltaTime) {
  if (!(realDeltaTime >= 0.0f)) realDeltaTime = 0.0f;
  ++time_.frameCount_;
  time_.unscaledDeltaTime_ = realDeltaTime;
  time_.realTime_ += realDeltaTime;
  time_.deltaTime_ = std::min(realDeltaTime, time_.maximumDeltaTime_) * time_.timeScale_;
  time_.time_ += time_.deltaTime_;

  for (auto& s : systems_) s->beginFrame(realDeltaTime);

  // Physics catches up with scaled time. The tolerance keeps a frame time equal to the step
  // (1/90 s frames, 1/90 s steps) at exactly one step per frame despite rounding.
  time_.accumulator_ += time_.deltaTime_;
  time_.stepsThisFrame_ = 0;
  while (time_.accumulator_ >= static_cast<double>(time_.fixedDeltaTime_) * (1.0 - 1e-6)) {
    if (time_.stepsThisFrame_ >= time_.maxStepsPerFrame_) {
      time_.accumulator_ = 0.0;  // drop the backlog rather than spiral
      break;
    }
    time_.accumulator_ -= time_.fixedDeltaTime_;
    if (time_.accumulator_ < 0.0) time_.accumulator_ = 0.0;
    ++time_.stepsThisFrame_;
    physicsStep();
  }

  scene_->runFirstUpdates();
  scene_->runHook(Component::kUpdateHook);
  for (auto& s : systems_) s->animate(time_.deltaTime_);
  scene_->runHook(Component::kAfterAnimationHook);
  routines_.run(RoutineScheduler::Phase::Frame);
  scene_->flushDestroyed();
  for (auto& s : systems_) s->endFrame();
}

}  // namespace engine
