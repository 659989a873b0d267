#pragma once
// AudioListener: the ears. Distances for attenuation and the output's panning are taken from
// its object's world pose. With more than one enabled, the one enabled first hears. A world
// without an enabled listener hears from the head (the active object tagged "MainCamera"),
// so the player rig needs none of its own; with neither, sources are heard unattenuated and
// the output is silent.
#include "engine/scene/Component.h"

namespace engine {

class AudioSystem;

class AudioListener final : public Component {
  ZOV_COMPONENT(AudioListener)
 public:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioSystem;
  AudioSystem* system_ = nullptr;
};

}  // namespace engine
