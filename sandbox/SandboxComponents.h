#pragma once
// Registers the sandbox components (spawn menus, their item info and the menu opener; slow
// motion, gravity and the physics settings page) for scene loading.
#include "engine/assets/ComponentRegistry.h"

void registerSandboxComponents(engine::ComponentRegistry& registry);
