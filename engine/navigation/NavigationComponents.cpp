/*
 * Makes NavMeshAgent known to the component registry it is handed.
 */
#include "engine/navigation/NavigationComponents.h"

#include "engine/navigation/NavMeshAgent.h"

namespace engine {

void registerNavigationComponents(ComponentRegistry& r) { r.add<NavMeshAgent>(); }

}  // namespace engine
