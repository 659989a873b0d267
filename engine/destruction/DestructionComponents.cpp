/*
 * Makes MeshFracture known to the given registry, the one type added here.
 */
#include "engine/destruction/DestructionComponents.h"

#include "engine/destruction/MeshFracture.h"

namespace engine {

void registerDestructionComponents(ComponentRegistry& r) { r.add<MeshFracture>(); }

}  // namespace engine
