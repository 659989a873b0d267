/*
 * Polls the two ray interactors each frame and binds a settings page to the body one of them
 * floats. Opening copies the body's values into the controls, and ApplySettings copies them back
 * on request, so edits in between touch only the page. configSelected and selectedRigidBody carry
 * the binding from frame to frame, and closing clears both.
 */
#include "sandbox/PhysicsConfigurator.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "interaction/ZovRayInteractor.h"

namespace {
// Indexed by sideIndex, so the order here must match the one it returns.
constexpr const char* kControllerTags[2] = {"LeftHand", "RightHand"};
}  // namespace

void PhysicsConfigurator::visit(engine::FieldVisitor& v) {
  v.field("mass", mass);
  v.field("drag", drag);
  v.field("angularDrag", angularDrag);
  v.field("gravity", gravity);
  v.field("mainMenu", mainMenu);
  v.field("physicsConfig", physicsConfig);
  v.field("zovRayInteractorLeft", zovRayInteractorLeft);
  v.field("zovRayInteractorRight", zovRayInteractorRight);
  v.state("configSelected", configSelected);
  v.state("selectedRigidBody", selectedRigidBody);
  v.method("ApplySettings", this, &PhysicsConfigurator::ApplySettings);
  v.method("OnValueChanged", this, &PhysicsConfigurator::OnValueChanged);
}

ZovRayInteractor* PhysicsConfigurator::ray(HandSide s) const {
  return bySide(s, zovRayInteractorLeft, zovRayInteractorRight).get();
}

void PhysicsConfigurator::onFirstUpdate() {
  for (HandSide s : kHandSides) {
    // A reference to the member itself, so the assignment below fills the field and not a copy.
    engine::Ref<ZovRayInteractor>& r = bySide(s, zovRayInteractorLeft, zovRayInteractorRight);
    if (!r)
      if (engine::GameObject* g = scene().findWithTag(kControllerTags[sideIndex(s)])) r = g->getComponent<ZovRayInteractor>();
  }
}

void PhysicsConfigurator::onUpdate() {
  for (HandSide s : kHandSides) {
    ZovRayInteractor* r = ray(s);
    if (!r || !r->rigid) continue;
    if (!configSelected) open(*r);
    // Returning while a ray floats a body keeps the closing code below from running, also when the
    // page was already open.
    return;
  }
  // Reached only when neither ray floats a body; the flag makes the close run once instead of on
  // every idle frame.
  if (configSelected) {
    showPage(false);
    selectedRigidBody.reset();
    configSelected = false;
  }
}

void PhysicsConfigurator::showPage(bool physics) {
  if (engine::GameObject* p = physicsConfig.get()) p->setActive(physics);
  if (engine::GameObject* m = mainMenu.get()) m->setActive(!physics);
}

void PhysicsConfigurator::open(ZovRayInteractor& by) {
  showPage(true);
  // Needs by.rigid to be set, since the body is dereferenced below; onUpdate checks that before
  // calling.
  engine::Rigidbody* body = by.rigid.get();
  selectedRigidBody = body;
  // Filled silently: the controls' change events are for the player's edits.
  if (engine::Slider* s = mass.get()) s->SetValueWithoutNotify(body->mass());
  if (engine::Slider* s = drag.get()) s->SetValueWithoutNotify(body->drag());
  if (engine::Slider* s = angularDrag.get()) s->SetValueWithoutNotify(body->angularDrag());
  // The ray has switched the body's own flag off; what it had before is what the player edits.
  if (engine::Toggle* t = gravity.get()) t->SetIsOnWithoutNotify(by.gravityWasEnabled);
  // From here on onUpdate no longer calls open, which would otherwise refill the controls each
  // frame and wipe out the player's edits.
  configSelected = true;
}

void PhysicsConfigurator::ApplySettings() {
  engine::Rigidbody* body = selectedRigidBody.get();
  if (!body) return;
  if (const engine::Slider* s = mass.get()) body->setMass(s->getValue());
  if (const engine::Slider* s = drag.get()) body->setDrag(s->getValue());
  if (const engine::Slider* s = angularDrag.get()) body->setAngularDrag(s->getValue());
  // Each control is optional: without the toggle the values above are still applied, while the
  // body's gravity flag and the ray's remembered one stay as they are.
  const engine::Toggle* t = gravity.get();
  if (!t) return;
  body->setUseGravity(t->getIsOn());
  // Only the ray that floats this body restores its gravity on release: the other hand may
  // float a different body, whose own flag must come back as it was.
  for (HandSide s : kHandSides)
    if (ZovRayInteractor* r = ray(s); r && r->rigid.get() == body) r->setGravityWasEnabled(t->getIsOn());
}
