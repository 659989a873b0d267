#pragma once
#include "engine/assets/ComponentRegistry.h"

// Registers the content library's components (HumanoidModel, HumanoidDemoWalker).
void registerHumanoidComponents(engine::ComponentRegistry& r);
