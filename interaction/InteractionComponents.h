#pragma once
// Registers the interaction components (ZovInteractor, ZovGrabInteractable, ZovIKZone) under
// their type names for scene and template loading.
#include "engine/assets/ComponentRegistry.h"

void registerInteractionComponents(engine::ComponentRegistry& registry);
