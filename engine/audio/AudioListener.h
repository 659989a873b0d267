#pragma once
// AudioListener: the ears, normally on the head (the object tagged "MainCamera"). Distances
// for attenuation and the output's panning are taken from its object's world pose. With more
// than one enabled, the one enabled first hears; with none, sources are heard unattenuated
// (as if at the listener) and the output is silent.
#include "engine/scene/Component.h"

namespace engine {

class AudioSystem;

class AudioListener final : public Component {
  ZOV_COMPONENT(AudioListener)
 public:
  void onEnable() override;
  void onDisable() override;

 private:
  AudioSystem* system_ = nullptr;
};

}  // namespace engine
