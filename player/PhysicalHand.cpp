/*
 * Watches how far the simulated hand lags behind its controller, then answers with haptics and, if
 * needed, a snap. It reads the lag from the PositionTracker and resets that tracker's controllers
 * after moving the hand.
 */
#include "player/PhysicalHand.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

void PhysicalHand::onFirstUpdate() {
  // Designer-set references win; the defaults fill only what is missing.
  if (!pt) pt = gameObject().getComponent<PositionTracker>();
  if (!cam)
    if (engine::GameObject* head = scene().findWithTag("MainCamera")) cam = &head->transform();
  // The search starts at the parent object, so a hand without a parent gets no default.
  if (!vrInput)
    if (engine::Transform* parent = transform().parent()) vrInput = parent->gameObject().getComponentInParent<VRInput>();
}

void PhysicalHand::onPhysicsStep() {
  PositionTracker* tracker = pt.get();
  if (!tracker) return;
  const float e = tracker->PositionError.magnitude();

  // A lag of 0.25 m gives intensity (0.25 - 0.15) * 2 = 0.2.
  if (e > kHapticLag)
    if (VRInput* input = vrInput.get()) input->HapticFeedback(left, (e - kHapticLag) * kHapticGain, kHapticDuration);

  if (e > maxError) {
    const engine::Transform* head = cam.get();
    const engine::Transform* target = tracker->TransTarget.get();
    if (!head || !target) return;
    const engine::Vec3 headPos = head->position();
    const engine::Vec3 targetPos = target->position();
    const float dTarget = (targetPos - headPos).magnitude();
    const float dHand = (transform().position() - headPos).magnitude();
    // With the controller 0.3 m from the head and the hand at 0.6 m, the hand snaps; with the
    // distances swapped it stays.
    if (dTarget < dHand) {
      transform().setPosition(targetPos);  // the physics world teleports the body, velocity kept
      // The error drops suddenly here, and a derivative taken across that jump would give a false
      // kick.
      tracker->positionPD.ResetController();
      tracker->rotationPD.ResetController();
    }
  }
}

void PhysicalHand::visit(engine::FieldVisitor& v) {
  v.field("left", left);
  v.field("maxError", maxError);
  v.field("pt", pt);
  v.field("cam", cam);
  v.field("vrInput", vrInput);
}
