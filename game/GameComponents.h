#pragma once
// Registers the game library's components with the scene loader.
namespace engine {
class ComponentRegistry;
}

void registerGameComponents(engine::ComponentRegistry& registry);
