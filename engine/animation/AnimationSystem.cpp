/*
 * Steps the registered animators once per animate() call and keeps their list sorted by instance
 * id. The list stays usable while frameStep() runs callbacks that enable or disable animators:
 * during the loop add() appends and remove() leaves a null, and both ask for one clean-up after
 * it. The pointers are not owned, so an animator has to be removed before it dies.
 */
#include "engine/animation/AnimationSystem.h"

#include "engine/animation/Animator.h"
#include "engine/runtime/World.h"

#include <algorithm>

namespace engine {

AnimationSystem& AnimationSystem::of(World& w) {
  if (AnimationSystem* s = w.system<AnimationSystem>()) return *s;
  return w.addSystem<AnimationSystem>();
}

void AnimationSystem::add(Animator& a) {
  if (std::find(animators_.begin(), animators_.end(), &a) != animators_.end()) return;
  const auto pos = std::upper_bound(animators_.begin(), animators_.end(), &a, [](const Animator* x, const Animator* y) {
    // The null test is for slots that remove() emptied during a frame, as this search runs before
    // the iterating_ check.
    return y && x->instanceId() < y->instanceId();
  });
  if (iterating_) {
    // Joining mid-frame: appended so the running loop's indices stay valid; it runs next frame
    // in its proper place after the compaction re-sorts.
    animators_.push_back(&a);
    needsCompact_ = true;
    return;
  }
  animators_.insert(pos, &a);
}

void AnimationSystem::remove(Animator& a) {
  auto it = std::find(animators_.begin(), animators_.end(), &a);
  if (it == animators_.end()) return;
  if (iterating_) {
    *it = nullptr;
    needsCompact_ = true;
  } else {
    animators_.erase(it);
  }
}

size_t AnimationSystem::animatorCount() const {
  return static_cast<size_t>(std::count_if(animators_.begin(), animators_.end(), [](Animator* a) { return a; }));
}

void AnimationSystem::animate(float dt) {
  iterating_ = true;
  // The count is fixed here, so animators appended during the loop wait a frame. Indexing survives
  // a reallocation of the vector, which iterators would not.
  const size_t n = animators_.size();
  for (size_t i = 0; i < n; ++i) {
    Animator* a = animators_[i];
    if (a && !a->manualAdvance()) a->frameStep(dt);
  }
  iterating_ = false;
  if (needsCompact_) {
    needsCompact_ = false;
    // Nulls go first because the sort's comparison dereferences both sides.
    animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
    std::sort(animators_.begin(), animators_.end(),
              [](const Animator* x, const Animator* y) { return x->instanceId() < y->instanceId(); });
  }
}

}  // namespace engine
