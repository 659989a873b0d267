/*
 * Drives coroutine frames and delayed callbacks from the World's clocks. start() takes over a
 * routine's frame and resumes it at once; when it suspends, arm() records the moment its wait
 * counts from, and run() later resumes it in the phase that suits the wait. Stopping sets a flag,
 * and erasing waits until depth_, the number of passes and resumes in progress, is back to zero,
 * so indexes into entries_ stay valid meanwhile.
 */
#include "engine/runtime/RoutineScheduler.h"

#include "engine/runtime/Time.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <algorithm>

namespace engine {

RoutineScheduler::~RoutineScheduler() {
  // Coroutine handles don't own their frames, so suspended routines must be destroyed by hand.
  for (Entry& e : entries_)
    if (e.h) e.h.destroy();
}

// Needs a suspended, unfinished routine: the wait it reads was stored in the promise by the
// co_await that suspended it.
void RoutineScheduler::arm(Entry& e) {
  const RoutineWait& w = e.h.promise().wait;
  e.startedFrame = time_.frameCount();
  e.startedStep = time_.physicsStepCount();
  e.dueScaled = time_.time() + (w.kind == RoutineWait::ScaledSeconds ? w.seconds : 0.0);
  e.dueReal = time_.realtimeSinceStartup() + (w.kind == RoutineWait::RealSeconds ? w.seconds : 0.0);
}

RoutineScheduler::Id RoutineScheduler::start(Component& owner, Routine r) {
  if (startDepth_ >= kMaxNestedStarts) {
    if (!tooDeepReported_) {
      tooDeepReported_ = true;
      owner.world().log().error("Routine nested too deep: " + owner.gameObject().name() + "." + owner.typeName());
    }
    return 0;  // r's frame is freed with r
  }
  // Ownership of the frame passes from r to the entry here; from now on the scheduler must destroy
  // it.
  auto h = r.release();
  if (!h) return 0;
  const Id id = nextId_++;
  entries_.push_back(Entry{id, Ref<Component>(&owner), &owner, h});
  ++startDepth_;
  resume(entries_.size() - 1);
  if (--startDepth_ == 0) tooDeepReported_ = false;
  // Searched by id because nested starts may have reallocated entries_. A routine that finished
  // has a null handle by now, giving 0, which is never a real id as they begin at 1.
  const bool alive = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id && e.h; });
  if (depth_ == 0) compact();
  return alive ? id : 0;
}

void RoutineScheduler::resume(size_t index) {
  ++depth_;
  Entry* e = &entries_[index];
  e->running = true;
  const Id id = e->id;
  // Copied out because e may dangle once the body has run and started other routines.
  auto h = e->h;
  h.resume();
  // The vector may have grown during the resume; find the entry again.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id != id) continue;
    e = &entries_[i];
    e->running = false;
    // A stop requested while the body was running takes effect here, at its suspension, instead of
    // arming the next wait.
    if (h.done() || e->stopRequested) {
      h.destroy();
      e->h = {};
    } else {
      arm(*e);
    }
    break;
  }
  --depth_;
}

bool RoutineScheduler::due(const Entry& e, Phase phase) const {
  const RoutineWait& w = e.h.promise().wait;
  switch (w.kind) {
    case RoutineWait::NextPhysicsStep:
      return phase == Phase::AfterPhysicsStep && time_.physicsStepCount() > e.startedStep;
    case RoutineWait::NextFrame:
      // Strictly greater: a routine that began waiting in frame 10, before that frame's routine
      // phase, resumes in frame 11.
      return phase == Phase::Frame && time_.frameCount() > e.startedFrame;
    case RoutineWait::ScaledSeconds:
      return phase == Phase::Frame && time_.time() >= e.dueScaled;
    case RoutineWait::RealSeconds:
      return phase == Phase::Frame && time_.realtimeSinceStartup() >= e.dueReal;
    case RoutineWait::None:
      return phase == Phase::Frame;
  }
  return false;
}

void RoutineScheduler::run(Phase phase) {
  if (phase == Phase::Frame && !calls_.empty()) {
    // Due calls in due order, then start order; calls added meanwhile wait for the next frame.
    std::vector<size_t> dueIdx;
    for (size_t i = 0; i < calls_.size(); ++i) {
      const Call& c = calls_[i];
      const double now = c.realTime ? time_.realtimeSinceStartup() : time_.time();
      if (!c.cancelled && now >= c.due) dueIdx.push_back(i);
    }
    std::stable_sort(dueIdx.begin(), dueIdx.end(), [&](size_t a, size_t b) { return calls_[a].due < calls_[b].due; });
    // Ids rather than indexes, because a callback may add calls; each is looked up again, so one
    // cancelled by an earlier callback is skipped.
    std::vector<Id> ids;
    for (size_t i : dueIdx) ids.push_back(calls_[i].id);
    for (Id id : ids) {
      auto it = std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.id == id; });
      if (it == calls_.end() || it->cancelled) continue;
      it->cancelled = true;  // runs once
      if (it->hasOwner && !it->owner) continue;
      // Moved out before the call, since fn may invoke() more and reallocate calls_ while it
      // executes.
      std::function<void()> fn = std::move(it->fn);
      fn();
    }
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.cancelled; }), calls_.end());
  }
  ++depth_;
  // Fixed up front, so routines started during this pass are not visited until a later one.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (!e.h || e.running || e.stopRequested) continue;
    if (!e.owner || !e.owner->isActiveAndEnabled()) {
      // Flagged even when not yet due, so enabling the owner again does not revive the routine.
      e.stopRequested = true;
      continue;
    }
    if (due(e, phase)) resume(i);
  }
  --depth_;
  if (depth_ == 0) compact();
}

void RoutineScheduler::compact() {
  for (Entry& e : entries_)
    if (e.h && e.stopRequested && !e.running) {
      e.h.destroy();
      e.h = {};
    }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.h; }), entries_.end());
}

void RoutineScheduler::stop(Id id) {
  for (Entry& e : entries_)
    if (e.id == id) e.stopRequested = true;
  // Inside a pass or a routine body the flag alone is set; the outermost run() or start() does the
  // cleanup.
  if (depth_ == 0) compact();
}

void RoutineScheduler::stopAll(const Component& owner) {
  bool any = false;
  for (Entry& e : entries_)
    if (e.ownerRaw == &owner && e.h) {
      e.stopRequested = true;
      any = true;
    }
  if (any && depth_ == 0) compact();
}

bool RoutineScheduler::isRunning(Id id) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id && e.h && !e.stopRequested; });
}

size_t RoutineScheduler::count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.h && !e.stopRequested; }));
}

RoutineScheduler::Id RoutineScheduler::invoke(Component* owner, float delay, std::function<void()> fn, bool realTime) {
  const Id id = nextId_++;
  const double now = realTime ? time_.realtimeSinceStartup() : time_.time();
  // hasOwner tells a call made without an owner, which still runs, from one whose owner has since
  // gone, which is dropped.
  calls_.push_back(Call{id, Ref<Component>(owner), owner != nullptr, now + delay, realTime, std::move(fn)});
  return id;
}

void RoutineScheduler::cancelInvoke(Id id) {
  for (Call& c : calls_)
    if (c.id == id) c.cancelled = true;
}

void RoutineScheduler::cancelInvokes(const Component& owner) {
  for (Call& c : calls_)
    if (c.hasOwner && c.owner.get() == &owner) c.cancelled = true;
}

}  // namespace engine
