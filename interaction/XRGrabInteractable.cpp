/*
 * Keeps track of which interactor holds the object and moves it towards that interactor's attach
 * point in each physics step. Select and deselect change the state and raise the events; the step
 * then only reads the interactor reference. A missing interactor is noticed in the step, which
 * closes the selection with the same exit event.
 */
#include "interaction/XRGrabInteractable.h"

#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "interaction/XRDirectInteractor.h"

#include <cmath>

void XRGrabInteractable::visit(engine::FieldVisitor& v) {
  v.field("movementType", movementType, {"VelocityTracking", "Instantaneous"});
  v.field("trackPosition", trackPosition);
  v.field("trackRotation", trackRotation);
  v.field("selectEntered", selectEntered);
  v.field("selectExited", selectExited);
  v.state("isSelected", isSelected);
  v.state("interactor", interactor);
}

void XRGrabInteractable::select(XRDirectInteractor& by) {
  // The previous holder must forget this object, or it would still report holding it after the
  // takeover.
  if (XRDirectInteractor* prev = interactor.get(); prev && prev != &by) prev->dropSelection(*this);
  const bool was = isSelected;
  interactor = &by;
  isSelected = true;
  // A takeover while already selected raises neither event, so listeners see one continuous
  // selection.
  if (!was) selectEntered.invoke();
}

void XRGrabInteractable::deselect(const XRDirectInteractor& by) {
  // Ignores an interactor that is no longer the holder, so its late release cannot end the new
  // holder's selection.
  if (interactor.get() != &by) return;
  interactor.reset();
  isSelected = false;
  selectExited.invoke();
}

void XRGrabInteractable::onDisable() {
  if (XRDirectInteractor* i = interactor.get()) {
    // dropSelection() leaves this object's interactor set, so the check in deselect() still passes
    // and selectExited is raised.
    i->dropSelection(*this);
    deselect(*i);
  }
}

void XRGrabInteractable::onPhysicsStep() {
  XRDirectInteractor* by = interactor.get();
  if (!by) {
    // The interactor went away without letting go (destroyed with its hand).
    if (isSelected) {
      isSelected = false;
      selectExited.invoke();
    }
    return;
  }
  const engine::Transform& target = by->attachPoint();
  engine::Transform& t = transform();
  engine::Rigidbody* body = gameObject().getComponent<engine::Rigidbody>();
  const float h = world().time().fixedDeltaTime();
  if (movementType == MovementType::VelocityTracking && body && !body->isKinematic() && h > 0) {
    // An offset of 0.1 with a step of 0.02 gives a speed of 5, which covers 0.1 in that step.
    if (trackPosition) body->setVelocity((target.position() - t.position()) * (1.0f / h));
    if (trackRotation) {
      // The shortest turn from the current to the target rotation, as an angular velocity.
      engine::Quat d = target.rotation() * t.rotation().inverse();
      // A quaternion and its negative are the same rotation; with w = -0.5 the angle would come
      // out as 240 degrees, and after the flip it is 120 the other way.
      if (d.w < 0) d = {-d.x, -d.y, -d.z, -d.w};
      const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      const float angle = 2.0f * std::atan2(s, d.w);  // radians
      // Near zero rotation the axis is undefined, so a zero axis avoids the division and yields no
      // spin.
      const engine::Vec3 axis = s > 1e-6f ? engine::Vec3{d.x, d.y, d.z} * (1.0f / s) : engine::Vec3{};
      body->setAngularVelocity(axis * (angle / h));
    }
    return;
  }
  if (trackPosition) t.setPosition(target.position());
  if (trackRotation) t.setRotation(target.rotation());
  if (body && !body->isKinematic()) {
    body->setVelocity({});
    body->setAngularVelocity({});
  }
}
