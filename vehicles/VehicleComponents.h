#pragma once
// Registers the vehicle components (aerodynamic surfaces and their configurations, aircraft
// physics, the airplane's controller, inputs, animation and sounds) for scene loading.
#include "engine/assets/ComponentRegistry.h"

void registerVehicleComponents(engine::ComponentRegistry& registry);
