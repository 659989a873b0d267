#pragma once
// Registers the components of the menus and scene-flow library (game/flow) with the scene
// loader. This library sits above every other game system; none of its components exist yet,
// so the registry gains nothing here so far.
namespace engine {
class ComponentRegistry;
}

void registerGameFlowComponents(engine::ComponentRegistry& registry);
