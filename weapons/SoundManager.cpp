#include "weapons/SoundManager.h"

#include "engine/physics/Contact.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <algorithm>

void SoundManager::visit(engine::FieldVisitor& v) {
  v.field("audioSource", audioSource);
  v.field("VolumeFactor", VolumeFactor);
  v.field("NoSound", NoSound);
  v.state("NoSoundTime", NoSoundTime);
}

void SoundManager::onUpdate() { NoSoundTime = std::max(0.0f, NoSoundTime - world().time().deltaTime()); }

void SoundManager::onContactBegin(const engine::Contact& contact) {
  if (contact.gameObject && contact.gameObject->layer() == kQuietLayer) return;
  engine::AudioSource* source = audioSource.get();
  if (!source) return;
  const auto* body = gameObject().getComponent<engine::Rigidbody>();
  const float speed = body ? body->velocity().magnitude() + kSpinShare * body->angularVelocity().magnitude() : 0.0f;
  source->setVolume(speed * VolumeFactor);
  if (source->volume() > kMinVolume && NoSoundTime <= 0.0f) {
    source->play();
    NoSoundTime = NoSound;
  }
}
