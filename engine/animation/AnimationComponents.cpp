/*
 * Adds the Animator type to the component registry it is given.
 */
#include "engine/animation/AnimationComponents.h"

#include "engine/animation/Animator.h"

namespace engine {

void registerAnimationComponents(ComponentRegistry& r) { r.add<Animator>(); }

}  // namespace engine
