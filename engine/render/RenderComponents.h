#pragma once
// Registers the render-side component types (renderers, materials, cameras, lines, lights,
// particle systems) with the scene loader's registry.
#include "engine/assets/ComponentRegistry.h"

namespace engine {
void registerRenderComponents(ComponentRegistry& registry);
}
