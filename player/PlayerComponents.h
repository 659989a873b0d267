#pragma once
// Registers every player component (input, pose drivers, hands, locomotion and turning) under
// its type name for scene and template loading.
#include "engine/assets/ComponentRegistry.h"

void registerPlayerComponents(engine::ComponentRegistry& registry);
