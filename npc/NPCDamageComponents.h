#pragma once
// Registers the character components of this library for scene and template loading: the
// damage entry points (CommonNPCTriggers, NPCHitTarget), the brain base (BaseNPCLogic), the team
// registry (BaseGameLogic) and the keyboard driver (NPCController).
#include "engine/assets/ComponentRegistry.h"

void registerNPCDamageComponents(engine::ComponentRegistry& registry);
