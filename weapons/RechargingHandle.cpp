/*
 * Detects full strokes of the handle and drives the spring that returns it. Both measure from the
 * local position recorded on the first update, so the handle has to be at rest then. Each frame
 * turns the distance from rest into two flags and tells the gun when a return follows a full pull;
 * each physics step pushes the handle and, in reverse, the gun.
 */
#include "weapons/RechargingHandle.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "interaction/ZovGrabInteractable.h"
#include "weapons/Gun.h"

using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

void RechargingHandle::visit(engine::FieldVisitor& v) {
  v.field("offset", offset);
  v.field("max", max);
  v.field("min", min);
  v.field("proportional", proportional);
  v.field("derivative", derivative);
  v.field("gun", gun);
  v.state("controller", controller);
  v.state("derivativeController", derivativeController);
  v.state("rigid", rigid);
  v.state("parentRigid", parentRigid);
  v.state("attachedForce", attachedForce);
  v.state("localStartPos", localStartPos);
  v.state("error", error);
  v.state("atRest", atRest);
  v.state("atMaxPulled", atMaxPulled);
  v.state("zovGrab", zovGrab);
}

void RechargingHandle::onFirstUpdate() {
  zovGrab = gameObject().getComponent<ZovGrabInteractable>();
  rigid = gameObject().getComponent<Rigidbody>();
  Transform* parent = transform().parent();
  if (parent) parentRigid = parent->gameObject().getComponent<Rigidbody>();
  localStartPos = transform().localPosition();
  controller = PDController{};
  derivativeController = PDController{};
  if (!gun && parent) gun = parent->gameObject().getComponent<Gun>();
}

// The distance has no sign, so a shift in any direction counts as pull.
float RechargingHandle::pulled() const { return (localStartPos - transform().localPosition()).magnitude(); }

void RechargingHandle::onUpdate() {
  const float d = pulled();
  // With the defaults, 0.06 m sets the flag, 0.03 m on the way back keeps it and 0.01 m completes
  // the stroke; a pull to only 0.04 m leaves it unset.
  if (d > max) atMaxPulled = true;
  if (d < min) {
    atRest = true;
    if (atMaxPulled) {
      if (Gun* g = gun.get()) g->RechargingHandlePulled();
      if (auto* source = gameObject().getComponent<engine::AudioSource>()) source->play();
      // Cleared so that a handle lying at rest reports its stroke once, not every frame.
      atMaxPulled = false;
    }
  } else {
    atRest = false;
  }
  if (Gun* g = gun.get()) g->rechargeHandleGrabbed = zovGrab && zovGrab->isSelected;
}

void RechargingHandle::onPhysicsStep() {
  Rigidbody* body = rigid.get();
  if (!body) return;
  // At rest the default offset leaves 0.2 m of error, which at gain 500 is a steady 100 N forward
  // on the handle and 10 N backward on the gun.
  error = localStartPos + Vec3{offset, offset, offset} - transform().localPosition();
  const float s = controller.CalculatePD(error, proportional, derivative, world().time()).z;
  attachedForce = transform().forward() * s;
  // The handle turns about the gun's origin, not its own centre.
  if (Transform* parent = transform().parent()) body->setCenterOfMass(transform().inverseTransformPoint(parent->position()));
  const Vec3 at = transform().position();
  body->addForceAtPosition(attachedForce, at);
  if (Rigidbody* gunBody = parentRigid.get()) gunBody->addForceAtPosition(attachedForce * -kGunReaction, at);
}
