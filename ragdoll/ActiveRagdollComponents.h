#pragma once
#include "engine/assets/ComponentRegistry.h"

// Registers the stand-alone active ragdoll's components (ZovRagdoll namespace): the bone
// tracker, the rig and its two test drivers.
void registerActiveRagdollComponents(engine::ComponentRegistry& r);
