/*
 * Adds itself to the world's AudioSystem when enabled and leaves that same system when disabled.
 * Without a world it does nothing; a world without the system gets an error line.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

void AudioListener::onEnable() {
  if (!scene().hasWorld()) return;
  system_ = world().system<AudioSystem>();
  if (system_)
    system_->addListener(*this);
  else
    world().log().error("AudioListener " + gameObject().name() + ": the world has no AudioSystem");
}

void AudioListener::onDisable() {
  if (system_) system_->removeListener(*this);
  system_ = nullptr;
}

}  // namespace engine
