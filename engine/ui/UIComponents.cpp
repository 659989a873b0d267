/*
 * Adds the menu components to a registry in one call. UIElement, the base that Slider, Text and
 * Toggle share, is not added itself; a new component type needs its own line for this call to
 * register it.
 */
#include "engine/ui/UIComponents.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FrameRateText.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TimeScaleControl.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIPointer.h"

namespace engine {

void registerUIComponents(ComponentRegistry& registry) {
  registry.add<Canvas>();
  registry.add<UIImage>();
  registry.add<Text>();
  registry.add<Button>();
  registry.add<Toggle>();
  registry.add<Slider>();
  registry.add<UIPointer>();
  registry.add<FrameRateText>();
  registry.add<TimeScaleControl>();
}

}  // namespace engine
