/*
 * Fires charges from a held gun and sets how its grab follows the hand. Each frame of holding
 * first reads the selecting hand's trigger, then shoots if it is pressed and Blocked is clear. The
 * shot sets Blocked, which stays until the trigger axis falls below kFireAxis, so a trigger kept
 * down gives one shot. Hands, player and input are found by tag once, on the first update.
 */
#include "weapons/SpringGun.h"

#include "engine/assets/Instantiate.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/Scene.h"
#include "player/VRInput.h"

#include <algorithm>

void SpringGun::visit(engine::FieldVisitor& v) {
  v.field("SpringBombPrefab", SpringBombPrefab);
  v.field("SpringLoading", SpringLoading);
  v.field("ShotVelocity", ShotVelocity);
  v.state("fTrigger", fTrigger);
  v.state("Counter", Counter);
  v.field("InstantTime", InstantTime);
  v.state("Trigger", Trigger);
  v.state("Blocked", Blocked);
  v.state("RightHand", RightHand);
  v.state("LeftHand", LeftHand);
  v.state("grab", grab);
  v.state("SpringBomb", SpringBomb);
  v.state("vrInput", vrInput);
  v.state("Rig", Rig);
}

void SpringGun::onFirstUpdate() {
  engine::Scene& s = scene();
  if (engine::GameObject* p = s.findWithTag("Player")) Rig = &p->transform();
  if (engine::GameObject* d = s.findWithTag("PlayerData")) vrInput = d->getComponent<VRInput>();
  if (engine::GameObject* l = s.findWithTag("LeftHand")) LeftHand = l->getComponent<XRDirectInteractor>();
  if (engine::GameObject* r = s.findWithTag("RightHand")) RightHand = r->getComponent<XRDirectInteractor>();
  grab = gameObject().getComponent<XRGrabInteractable>();
}

void SpringGun::UpdateController() {
  VRInput* in = vrInput.get();
  XRGrabInteractable* g = grab.get();
  if (!in || !g) return;
  // The right hand wins if both select the gun; if neither does, the last values stay.
  if (RightHand && RightHand->isSelecting(*g)) {
    Trigger = in->TriggerPressedR;
    fTrigger = in->rightTrigger;
  } else if (LeftHand && LeftHand->isSelecting(*g)) {
    Trigger = in->TriggerPressedL;
    fTrigger = in->leftTrigger;
  }
  if (fTrigger < kFireAxis) Blocked = false;
}

void SpringGun::onUpdate() {
  XRGrabInteractable* g = grab.get();
  if (g && g->isSelected) {
    UpdateController();
    if (Trigger && !Blocked) {
      OnShotFired();
      Trigger = false;
      Blocked = true;
      // Restarted, not added to: a second shot 3 s after the first leaves 10 s, not 17.
      Counter = InstantTime;
    }
  }
  // Outside the held test, so the time also runs down after the gun is let go.
  Counter = std::max(0.0f, Counter - world().time().deltaTime());
  if (g)
    g->movementType = Counter > 0 ? XRGrabInteractable::MovementType::Instantaneous
                                  : XRGrabInteractable::MovementType::VelocityTracking;
}

void SpringGun::OnShotFired() {
  engine::GameObject* prefab = SpringBombPrefab.get();
  if (!prefab) return;
  const engine::Vec3 forward = transform().forward();
  // The copy takes the prefab's rotation, not the gun's; only its position and velocity follow the
  // aim.
  engine::GameObject& bomb =
      engine::instantiate(*prefab, transform().position() + forward * kMuzzleDistance, prefab->transform().rotation());
  SpringBomb = &bomb;
  if (auto* body = bomb.getComponent<engine::Rigidbody>()) {
    engine::Vec3 rigVelocity{};
    if (Rig)
      if (auto* rb = Rig->gameObject().getComponent<engine::Rigidbody>()) rigVelocity = rb->velocity();
    // Adding the rig's velocity keeps the shot's speed relative to the player: moving ahead at 3
    // m/s, a default shot leaves at 8 m/s.
    body->setVelocity(body->velocity() + forward * ShotVelocity + rigVelocity);
  }
}
