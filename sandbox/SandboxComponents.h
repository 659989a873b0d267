#pragma once
// Registers the sandbox components under their type names for scene and template loading.
#include "engine/assets/ComponentRegistry.h"

void registerSandboxComponents(engine::ComponentRegistry& registry);
