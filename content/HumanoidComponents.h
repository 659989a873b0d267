#pragma once
#include "engine/assets/ComponentRegistry.h"

// Registers the content library's components (HumanoidModel, HumanoidDemoWalker, HandModel).
void registerHumanoidComponents(engine::ComponentRegistry& r);
