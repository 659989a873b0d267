#pragma once
#include "engine/assets/ComponentRegistry.h"

// Registers the NPC behaviour components with a scene loader.
void registerNPCComponents(engine::ComponentRegistry& registry);
