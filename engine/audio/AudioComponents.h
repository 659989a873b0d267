#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace engine {

// Registers the audio library's components (AudioSource, AudioListener, AudioMixer).
void registerAudioComponents(ComponentRegistry& r);

}  // namespace engine
