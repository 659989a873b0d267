#pragma once
// MenuMovement: a placeholder some menus carry; it has no fields and does nothing.
#include "engine/scene/Component.h"

class MenuMovement final : public engine::Component {
  ZOV_COMPONENT(MenuMovement)
};
