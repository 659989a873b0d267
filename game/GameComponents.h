#pragma once
// Registers the game-data library's components (zov_game_data) with the scene loader.
namespace engine {
class ComponentRegistry;
}

void registerGameComponents(engine::ComponentRegistry& registry);
