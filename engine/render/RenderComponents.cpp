#include "engine/render/RenderComponents.h"

#include "engine/render/Renderer.h"

namespace engine {

void registerRenderComponents(ComponentRegistry& registry) { registry.add<Renderer>(); }

}  // namespace engine
