#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace engine {

// Registers the animation library's components (Animator).
void registerAnimationComponents(ComponentRegistry& r);

}  // namespace engine
