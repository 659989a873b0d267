#pragma once
// Registers the damage entry points (CommonNPCTriggers, NPCHitTarget) for scene and template
// loading.
#include "engine/assets/ComponentRegistry.h"

void registerNPCDamageComponents(engine::ComponentRegistry& registry);
