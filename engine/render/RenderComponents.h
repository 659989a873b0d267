#pragma once
// Registers the render-side component types (Renderer) with the scene loader's registry.
#include "engine/assets/ComponentRegistry.h"

namespace engine {
void registerRenderComponents(ComponentRegistry& registry);
}
