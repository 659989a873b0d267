#pragma once
// AnimationSystem: the world system that poses every enabled animator once per frame, at the
// animate point of the frame (after the per-frame callbacks, before the after-animation ones).
// Animators register themselves when enabled (the system is added to the world on first need)
// and are stepped in creation order; animators with manual advance are skipped.
#include "engine/animation/AnimationAssets.h"
#include "engine/runtime/WorldSystem.h"

#include <vector>

namespace engine {

class Animator;
class World;

class AnimationSystem final : public WorldSystem {
 public:
  // The world's animation system, added when missing.
  static AnimationSystem& of(World& w);

  void animate(float deltaTime) override;

  void add(Animator& a);
  void remove(Animator& a);
  size_t animatorCount() const;
  AnimationAssets& assets() { return assets_; }

 private:
  std::vector<Animator*> animators_;  // sorted by instance id (creation order)
  bool iterating_ = false;
  bool needsCompact_ = false;
  AnimationAssets assets_;
};

}  // namespace engine
