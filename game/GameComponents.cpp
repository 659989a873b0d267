/*
 * Adds the GameData component type to the caller's component registry.
 */
#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/GameData.h"

void registerGameComponents(engine::ComponentRegistry& registry) { registry.add<GameData>(); }
