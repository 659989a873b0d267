#pragma once
#include "engine/assets/ComponentRegistry.h"

// Registers the weapon components with a scene loader.
void registerWeaponComponents(engine::ComponentRegistry& registry);
