#pragma once
// Registers the player components (VRInput, XRPoseDriver, PhysicalHand, HandPrecense) under
// their type names for scene and template loading.
#include "engine/assets/ComponentRegistry.h"

void registerPlayerComponents(engine::ComponentRegistry& registry);
