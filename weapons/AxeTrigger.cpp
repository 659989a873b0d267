/*
 * Keeps the record of what the blade is inside, one object at a time, for the axe's physics step
 * to act on. Enter fills the record and exit disarms it. The frame update covers an object that
 * vanished without an exit, and drops the remembered body in both cases.
 */
#include "weapons/AxeTrigger.h"

#include "engine/physics/Collider.h"
#include "weapons/Axe.h"
#include "weapons/LayerMask.h"

void AxeTrigger::visit(engine::FieldVisitor& v) {
  v.state("Triggerd", Triggerd);
  v.field("axe", axe);
  v.state("FixedObject", FixedObject);
  v.state("ConnectedBody", ConnectedBody);
  v.state("rigid", rigid);
}

void AxeTrigger::onUpdate() {
  if (!FixedObject) {
    Triggerd = false;
    ConnectedBody.reset();
  }
}

void AxeTrigger::onTriggerEnter(engine::Collider& other) {
  Axe* a = axe.get();
  if (!a) return;
  if (!rigid) rigid = a->rigid;
  engine::GameObject& g = other.gameObject();
  // A second object entered while the first still counts is ignored, so the first stays the weld
  // target.
  if (!inLayerMask(a->AxeMask, g.layer()) || Triggerd || FixedObject) return;
  Triggerd = true;
  ConnectedBody.reset();
  for (engine::Transform* t = &other.transform(); t; t = t->parent())
    if (auto* b = t->gameObject().getComponent<engine::Rigidbody>()) {
      ConnectedBody = b;
      break;
    }
  FixedObject = &g;
}

void AxeTrigger::onTriggerExit(engine::Collider& other) {
  if (FixedObject && FixedObject.get() == &other.gameObject()) {
    Triggerd = false;
    FixedObject.reset();
  }
}
