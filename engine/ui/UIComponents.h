#pragma once
// Registers the menu component types (Canvas, UIImage, Text, Button, Toggle, Slider, UIPointer,
// FrameRateText, TimeScaleControl) with the scene loader's registry.
#include "engine/assets/ComponentRegistry.h"

namespace engine {
void registerUIComponents(ComponentRegistry& registry);
}
