#pragma once
// Registers the components of the menus and scene-flow library (game/flow) with the scene
// loader: menus, settings and campaign pages, the teleport platform and its trigger zone, the
// hub room's effect and delayed scene loads.
namespace engine {
class ComponentRegistry;
}

void registerGameFlowComponents(engine::ComponentRegistry& registry);
