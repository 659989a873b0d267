/*
 * Turns damage reports into event lists. Shot and knife reports pass straight through, while a
 * blunt contact is first reduced to the length of its impulse. That one number meets two separate
 * thresholds, so a hit can be heard without counting, or count without being heard.
 */
#include "npc/CommonNPCTriggers.h"

#include "engine/assets/Instantiate.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Contact.h"
#include "engine/runtime/World.h"
#include "engine/scene/Transform.h"

using namespace engine;

void CommonNPCTriggers::visit(FieldVisitor& v) {
  v.field("teamID", teamID);
  v.field("alive", alive);
  v.field("OnNPCShot", OnNPCShot);
  v.field("OnNPCKnife", OnNPCKnife);
  v.field("OnNPCHit", OnNPCHit);
  v.field("hitSoundEffect", hitSoundEffect);
  v.field("minImpulseOnCollision", minImpulseOnCollision);
  v.method("OnNPCGotShot", this, &CommonNPCTriggers::OnNPCGotShot);
  v.method("OnNPCGotKnife", this, &CommonNPCTriggers::OnNPCGotKnife);
}

CommonNPCTriggers* CommonNPCTriggers::ShotReceiverOf(Transform& hit) {
  // The search starts at the hit transform itself, so a component on the struck object wins over
  // one on its parents.
  for (Transform* t = &hit; t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<CommonNPCTriggers>()) return c;
  return nullptr;
}

void CommonNPCTriggers::OnNPCGotShot() { OnNPCShot.invoke(); }

void CommonNPCTriggers::OnNPCGotKnife() { OnNPCKnife.invoke(); }

void CommonNPCTriggers::OnNPCGotHit(const Contact& contact, Transform& parent) {
  const float impulse = contact.impulse.magnitude();
  if (GameObject* sound = hitSoundEffect.get(); sound && impulse > kHitSoundImpulse) {
    // The first point, or the struck part itself when the contact carries none.
    const Vec3 at = contact.points.empty() ? parent.position() : contact.points.front().point;
    GameObject& copy = instantiate(*sound, at, Quat::lookRotation(-contact.impulse));
    // An impulse of 25 gives volume 0.25. As this branch needs more than 10, no hit sound is set
    // below 0.1.
    if (AudioSource* source = copy.getComponentInChildren<AudioSource>(true))
      source->setVolume(impulse * kHitSoundVolumePerImpulse);
    copy.transform().setParent(&parent, true);
    world().destroy(&copy, kHitSoundLife);
  }
  // Tested outside the sound branch, so a character without a sound template still takes hits.
  if (impulse > minImpulseOnCollision) OnNPCHit.invoke();
}
