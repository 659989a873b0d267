#include "game/flow/GameFlowComponents.h"

#include "engine/assets/ComponentRegistry.h"

void registerGameFlowComponents(engine::ComponentRegistry& /*registry*/) {}
