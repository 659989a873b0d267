#pragma once
// CommonNPCTriggers: the one door through which damage reaches a character. Weapons call its
// entry points on the character's main object; the NPCHitTarget detectors on the body parts
// forward blunt contacts to it. It keeps no health: each report becomes an event list that the
// character's brain (and anyone else, such as a shooting target) subscribes to. Handlers run
// synchronously in subscription order; reports after death are forwarded like any other.
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace engine {
struct Contact;
class Transform;
}  // namespace engine

class CommonNPCTriggers final : public engine::Component {
  ZOV_COMPONENT(CommonNPCTriggers)
 public:
  // A contact impulse above this (N s) plays the hit sound; exactly this plays none.
  static constexpr float kHitSoundImpulse = 10.0f;
  // Hit-sound volume per N s of impulse (40 N s: 0.4).
  static constexpr float kHitSoundVolumePerImpulse = 0.01f;
  // Life of a spawned hit sound (s, scaled time).
  static constexpr float kHitSoundLife = 2.0f;

  void visit(engine::FieldVisitor& v) override;

  // The component a shot at `hit` reports to: the first one up the parent chain from it (the
  // innermost character, where blunt hits go to the outermost), or null.
  static CommonNPCTriggers* ShotReceiverOf(engine::Transform& hit);

  // A bullet struck the body (once per bullet): invokes OnNPCShot.
  void OnNPCGotShot();
  // A blade is stuck deeper than its threshold (every update while it is): invokes OnNPCKnife.
  void OnNPCGotKnife();
  // A body part was struck. contact.impulse is the total impulse on the struck side (N s);
  // parent is the struck part. Strong hits spawn the hit sound there; a hit counts (OnNPCHit)
  // when the impulse's length is strictly above minImpulseOnCollision.
  void OnNPCGotHit(const engine::Contact& contact, engine::Transform& parent);

  int teamID = 0;     // team for the registry of living characters
  bool alive = true;  // mirrored from the brain every frame
  engine::EventList OnNPCShot;
  engine::EventList OnNPCKnife;
  engine::EventList OnNPCHit;
  // Object template spawned at strong hits; its AudioSource (on it or below) gets the volume.
  engine::Ref<engine::GameObject> hitSoundEffect;
  float minImpulseOnCollision = 0;  // N s; the brain overwrites it from its damage tuning
};
