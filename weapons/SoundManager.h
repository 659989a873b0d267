#pragma once
// SoundManager: a contact sound for a rigid body (a dropped gun, a spent case). At each contact
// begin with anything not on kQuietLayer the source's volume is set from how fast the body
// moved, (|v| + 0.1 |w|) x VolumeFactor (stored clamped to 0..1 by the source); a volume above
// kMinVolume plays the source's own clip once, unless the last sound was less than NoSound
// seconds ago.
//
// v and w are the body's velocities at the start of the step that brought the contact, kept in
// every physics step: contacts are delivered after the solver, when a landing body has already
// been stopped, and its velocity then is close to zero however hard it struck.
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class SoundManager final : public engine::Component {
  ZOV_COMPONENT(SoundManager)
 public:
  static constexpr int kQuietLayer = 9;
  static constexpr float kMinVolume = 0.15f;
  static constexpr float kSpinShare = 0.1f;  // volume per rad/s, relative to per m/s

  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;
  void onPhysicsStep() override;
  void onContactBegin(const engine::Contact& contact) override;

  // --- fields ---
  engine::Ref<engine::AudioSource> audioSource;  // its clip is the contact sound
  float VolumeFactor = 0.1f;  // volume per m/s
  float NoSound = 0.1f;       // s of silence after a sound
  float NoSoundTime = 0;      // s of silence left
  float impactSpeed = 0;      // |v| + 0.1 |w| at the start of the last step
};
