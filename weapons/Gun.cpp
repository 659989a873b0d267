/*
 * Turns trigger pulls and shot requests into shots. onUpdate first lets readHoldingHand settle
 * trigger and blocked for this frame, then chooses between a shot, an empty click and nothing.
 * Shoot applies recoil, casts the ray, passes the hit up the struck object's parents and ends in
 * chamberNext, the step it shares with the charging handle. A request meets the same blocked test
 * as the trigger, though a request alone does not set blocked.
 */
#include "weapons/Gun.h"

#include "engine/destruction/MeshFracture.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/Scene.h"
#include "interaction/HandSides.h"
#include "interaction/ZovIKZone.h"
#include "npc/CommonNPCTriggers.h"
#include "player/PlayerStatus.h"
#include "player/VRInput.h"
#include "weapons/GunAnimation.h"
#include "weapons/GunMagazine.h"

#include <array>

using engine::GameObject;
using engine::Transform;
using engine::Vec3;

namespace {

// What the gun reads from one controller.
struct HandControls {
  bool pressed;  // trigger pressed (VRInput's threshold)
  float axis;    // trigger axis 0..1
  bool eject;    // primary button
};

// The left hand's row comes first, so sideIndex has to give 0 for left and 1 for right.
HandControls controlsOf(const VRInput& in, HandSide s) {
  const std::array<HandControls, 2> bySide{{{in.TriggerPressedL, in.leftTrigger, in.XButtonPressed},
                                           {in.TriggerPressedR, in.rightTrigger, in.AButtonPressed}}};
  return bySide[static_cast<size_t>(sideIndex(s))];
}

// A vector too short to have a usable direction becomes zero, so the force built from it vanishes
// instead of dividing by nearly zero.
Vec3 normalisedOrZero(const Vec3& v) {
  const float len = v.magnitude();
  return len > 1e-5f ? v / len : Vec3{};
}

}  // namespace

void Gun::visit(engine::FieldVisitor& v) {
  v.field("weaponID", weaponID);
  // Listed as "gunType": in scene and template files "type" names the component itself.
  v.field("gunType", type, {"Secondary", "Primary"});
  v.field("automatic", automatic);
  v.field("usedByNPC", usedByNPC);
  v.field("automaticFireRate", automaticFireRate);
  v.field("bulletImpulse", bulletImpulse);
  v.field("recoilFactor", recoilFactor);
  v.state("spawn", spawn);
  v.field("bulletIn", bulletIn);
  v.state("firstBulletEmpty", firstBulletEmpty);
  v.field("hitLayer", hitLayer);
  v.field("triggerZone", triggerZone);
  v.field("barrel", barrel);
  v.field("bloodPrefabs", bloodPrefabs);
  v.field("magizine", magizine);
  v.field("magazineSnapZone", magazineSnapZone);
  v.state("fireRateCounter", fireRateCounter);
  v.state("fTrigger", fTrigger);
  v.state("trigger", trigger);
  v.state("magDrop", magDrop);
  v.state("blocked", blocked);
  v.state("rechargeHandleGrabbed", rechargeHandleGrabbed);
  v.state("vrInput", vrInput);
  v.state("gunAnimation", gunAnimation);
  v.field("colliders", colliders);
  v.field("rechargingHandle", rechargingHandle);
  v.method("Shoot", this, &Gun::Shoot);
  v.method("RechargingHandlePulled", this, &Gun::RechargingHandlePulled);
  v.method("UnUseNPC", this, &Gun::UnUseNPC);
}

void Gun::onFirstUpdate() {
  if (GameObject* player = scene().findWithTag(kPlayerTag)) vrInput = player->getComponent<VRInput>();
  gunAnimation = gameObject().getComponent<GunAnimation>();
  if (usedByNPC)
    for (auto& c : colliders)
      if (GameObject* g = c.get()) g->setActive(false);
}

// Uses triggerZone without a null check: the caller must have found the zone present and selected.
void Gun::readHoldingHand() {
  ZovIKZone* zone = triggerZone.get();
  bool eject = false;
  const VRInput* in = vrInput.get();
  // The right hand is asked first: a zone serves one hand at a time.
  for (HandSide s : {HandSide::RightHand, HandSide::LeftHand}) {
    if (!zone->sides[static_cast<size_t>(sideIndex(s))].selected) continue;
    // With no VRInput the hand reads as a released trigger, so a held gun stays quiet.
    const HandControls c = in ? controlsOf(*in, s) : HandControls{false, 0.0f, false};
    trigger = c.pressed;
    fTrigger = c.axis;
    eject = c.eject;
    break;
  }
  magDrop = eject;
  if (automatic) {
    // With a rate of 0.5 s and 0.2 s frames the counter goes 0.3, 0.1, -0.1, so the third frame
    // after a shot may fire again.
    fireRateCounter -= world().time().deltaTime();
    if (fireRateCounter <= 0.0f) {
      blocked = false;
      fireRateCounter = 0;
    } else {
      blocked = true;
    }
  } else if (fTrigger < kRearmAxis) {
    // Semi-automatic fire needs the axis to fall below 0.2 between shots; holding the trigger
    // keeps the gun blocked.
    blocked = false;
  }
}

void Gun::onUpdate() {
  if (ZovIKZone* zone = triggerZone.get(); zone && zone->isSelected) readHoldingHand();
  const bool loaded = bulletIn;
  // Seeing a cartridge arms one click, so after the last shot the next dry pull clicks and later
  // ones stay silent.
  if (loaded) firstBulletEmpty = true;
  // Returning here leaves spawn set, so a request made while blocked waits for a later frame.
  if (!((trigger || spawn) && !blocked)) return;
  if (!rechargeHandleGrabbed) {
    if (loaded) {
      Shoot();
    } else if (firstBulletEmpty) {
      if (GunAnimation* anim = gunAnimation.get()) anim->OutOfAmmoShot();
      firstBulletEmpty = false;
    }
  }
  // Past the blocked test a request is used up, even when the held charging handle kept it from
  // firing.
  spawn = false;
  // Only readHoldingHand clears blocked, so a request alone must not set it, or a gun nobody holds
  // would stop after one shot.
  if (trigger) blocked = true;
  fireRateCounter = automaticFireRate;
}

// Does not test bulletIn or blocked itself; the caller decides that a shot is due.
void Gun::Shoot() {
  GunAnimation* anim = gunAnimation.get();
  if (anim) anim->BulletShot();
  Transform* muzzle = barrel.get();
  if (auto* body = gameObject().getComponent<engine::Rigidbody>()) {
    // For a level gun with forward (0, 0, 1) and recoilFactor 10, the force is about (0, 1.96,
    // -9.81): mostly back, slightly up.
    const Vec3 d = normalisedOrZero(transform().forward() - transform().up() * kRecoilLift);
    body->addForceAtPosition(d * -recoilFactor, muzzle ? muzzle->position() : transform().position());
  }
  engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world());
  engine::RaycastHit hit;
  // The cast keeps the mask's bits, so the default -1 becomes all ones and selects every layer.
  if (muzzle && physics &&
      physics->raycast(muzzle->position(), muzzle->forward(), hit, kRange, static_cast<uint32_t>(hitLayer))) {
    if (anim) anim->Impact(hit);
    // This is the position of the collider's object, not the hit point; the push below runs from
    // the gun's own position towards it.
    const Vec3 p = hit.collider->transform().position();
    bool pushed = false;
    for (Transform* t = hit.transform(); t; t = t->parent()) {
      GameObject& g = t->gameObject();
      // A player status takes the shot once, wherever the walk ends.
      auto* status = g.getComponent<PlayerStatus>();
      if (status) status->OnPlayerHit(bulletImpulse);
      auto* body = g.getComponent<engine::Rigidbody>();
      // Only the first body on the way up is pushed, but the walk goes on, so a hit on a limb can
      // still reach the character above it.
      if (body && !pushed) {
        body->addForce(normalisedOrZero(p - transform().position()) * bulletImpulse);
        if (auto* fracture = g.getComponent<engine::MeshFracture>()) {
          fracture->initialize();
          fracture->applyDamage(kFractureDamage, hit.point, kFractureRadius, hit.collider);
        }
        pushed = true;
      }
      if (auto* npc = g.getComponent<CommonNPCTriggers>()) {
        npc->OnNPCGotShot();
        break;
      }
      // Comes after the character check, so an object with both components has both told.
      if (status) break;
    }
  }
  // Runs on a miss as well, since the cartridge is spent either way.
  chamberNext();
}

void Gun::chamberNext() {
  GunMagazine* mag = magizine.get();
  // Overwrites the flag: without a magazine, or when TakeRound gives none, the chamber ends up
  // empty, including after a shot from RequestChamberedShot.
  bulletIn = mag && mag->TakeRound();
}

void Gun::RechargingHandlePulled() {
  const bool loaded = bulletIn;
  // Working the handle re-arms the empty click even when nothing gets chambered.
  firstBulletEmpty = true;
  if (GunAnimation* anim = gunAnimation.get(); loaded && anim) anim->BulletPopped();
  chamberNext();
}

void Gun::UnUseNPC() {
  // Makes a repeated call harmless, as the flag is cleared at the end of the first.
  if (!usedByNPC) return;
  if (auto* joint = gameObject().getComponent<engine::FixedJoint>()) scene().destroy(joint);
  for (auto& c : colliders)
    if (GameObject* g = c.get()) g->setActive(true);
  usedByNPC = false;
}
