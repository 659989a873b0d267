#pragma once
#include "engine/assets/ComponentRegistry.h"

// Registers the content library's components (HumanoidModel, HumanoidDemoWalker, HandModel,
// HumanoidCharacter, HumanoidGrabVolumes, HumanoidPhysicalSkin).
void registerHumanoidComponents(engine::ComponentRegistry& r);
