/*
 * The physics step stores the body's speed, a contact turns that into a volume, and the frame
 * update runs down the silence that a played sound starts.
 */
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
  v.state("impactSpeed", impactSpeed);
}

void SoundManager::onUpdate() { NoSoundTime = std::max(0.0f, NoSoundTime - world().time().deltaTime()); }

void SoundManager::onPhysicsStep() {
  const auto* body = gameObject().getComponent<engine::Rigidbody>();
  impactSpeed = body ? body->velocity().magnitude() + kSpinShare * body->angularVelocity().magnitude() : 0.0f;
}

void SoundManager::onContactBegin(const engine::Contact& contact) {
  if (contact.gameObject && contact.gameObject->layer() == kQuietLayer) return;
  engine::AudioSource* source = audioSource.get();
  if (!source) return;
  // With the default factor, 2 m/s and 5 rad/s give (2 + 0.5) x 0.1 = 0.25, which plays; 1 m/s
  // without spin gives 0.1 and stays silent.
  source->setVolume(impactSpeed * VolumeFactor);
  if (source->volume() > kMinVolume && NoSoundTime <= 0.0f) {
    source->play();
    NoSoundTime = NoSound;
  }
}
