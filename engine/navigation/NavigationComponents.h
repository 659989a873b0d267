#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace engine {

// Registers the navigation library's components (NavMeshAgent).
void registerNavigationComponents(ComponentRegistry& r);

}  // namespace engine
