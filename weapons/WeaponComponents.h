#pragma once
#include "engine/assets/ComponentRegistry.h"

// Registers the weapon components (blades, explosives, launchers, firearms) with a scene loader.
void registerWeaponComponents(engine::ComponentRegistry& registry);
