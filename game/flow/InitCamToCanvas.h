#pragma once
// InitCamToCanvas: at its first update, the Canvas on the same object takes the head (the
// object tagged "MainCamera") as its event camera.
#include "engine/scene/Component.h"

class InitCamToCanvas final : public engine::Component {
  ZOV_COMPONENT(InitCamToCanvas)
 public:
  void onFirstUpdate() override;
};
