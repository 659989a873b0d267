/*
 * Adds the render-side component types to the registry passed in, one call per type, and keeps no
 * state of its own.
 */
#include "engine/render/RenderComponents.h"

#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneCamera.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

void registerRenderComponents(ComponentRegistry& registry) {
  // The base class is registered as a component in its own right, beside MeshRenderer, which
  // derives from it.
  registry.add<Renderer>();
  registry.add<MeshRenderer>();
  registry.add<SkinnedMeshRenderer>();
  registry.add<MaterialAsset>();
  registry.add<SceneCamera>();
  registry.add<LineRenderer>();
  registry.add<Light>();
  registry.add<ParticleSystem>();
}

}  // namespace engine
