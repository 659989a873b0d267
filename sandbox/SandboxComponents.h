#pragma once
// Registers the sandbox components (spawn menus, their item info and the menu opener) for scene
// loading.
#include "engine/assets/ComponentRegistry.h"

void registerSandboxComponents(engine::ComponentRegistry& registry);
