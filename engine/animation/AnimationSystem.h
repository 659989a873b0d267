#pragma once
// AnimationSystem: the world system that poses every enabled animator once per frame, at the
// animate point of the frame (after the per-frame callbacks, before the after-animation ones).
// Animators register themselves when enabled and are stepped in creation order; animators with
// manual advance are skipped. Add the system at set-up, before objects are loaded: components
// never add it, because enabling can happen while the world runs its systems.
#include "engine/animation/AnimationAssets.h"
#include "engine/runtime/WorldSystem.h"

#include <vector>

namespace engine {

class Animator;
class World;

class AnimationSystem final : public WorldSystem {
 public:
  // The world's animation system, added when missing. For set-up code only (not from component
  // hooks: adding a system while the world loops over its systems is not safe).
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
