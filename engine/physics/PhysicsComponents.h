#pragma once
// Registers every physics component type with the scene loader's registry.
#include "engine/assets/ComponentRegistry.h"

namespace engine {
void registerPhysicsComponents(ComponentRegistry& registry);
}
