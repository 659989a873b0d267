/*
 * Adds the three audio component types to a registry, so they must be registered before use.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"

namespace engine {

void registerAudioComponents(ComponentRegistry& r) {
  r.add<AudioSource>();
  r.add<AudioListener>();
  r.add<AudioMixer>();
}

}  // namespace engine
