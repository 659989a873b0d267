#pragma once
// Registers the tracking-core components (PositionTracker, TransformTracker, ZovTransformMirror,
// ZovCustomTransform) under their type names for scene and template loading.
#include "engine/assets/ComponentRegistry.h"

void registerCoreComponents(engine::ComponentRegistry& registry);
