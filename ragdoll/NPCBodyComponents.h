#pragma once
// Registers the character-body components (ZovActiveRagdollPhysics, LocoMotionSphereAnimator,
// BalanceBall, BalanceBallNPC, ZovActiveRagdollCreator) for scene and template loading.
#include "engine/assets/ComponentRegistry.h"

void registerNPCBodyComponents(engine::ComponentRegistry& registry);
