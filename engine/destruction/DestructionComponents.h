#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace engine {

// Registers the destructible-prop components with a scene loader.
void registerDestructionComponents(ComponentRegistry& r);

}  // namespace engine
