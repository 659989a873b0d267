/*
 * Turns the enter and exit events of one trigger volume into calls on the linked knife. Both
 * callbacks share forward(), which filters the collider and then picks one of four handlers by
 * volume and direction.
 */
#include "weapons/ZovKnifeTrigger.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "weapons/LayerMask.h"
#include "weapons/ZovKnifePhysics.h"

void ZovKnifeTrigger::visit(engine::FieldVisitor& v) {
  v.field("tip", tip);
  v.field("knife", knife);
  v.field("knifePhysics", knifePhysics);
}

void ZovKnifeTrigger::onTriggerEnter(engine::Collider& other) { forward(other, true); }
void ZovKnifeTrigger::onTriggerExit(engine::Collider& other) { forward(other, false); }

void ZovKnifeTrigger::forward(engine::Collider& other, bool enter) {
  ZovKnifePhysics* k = knifePhysics.get();
  if (!k) return;
  if (!inLayerMask(k->layerMask, other.gameObject().layer())) return;
  engine::Rigidbody* b = other.attachedRigidbody();
  if (!b) return;
  // With both flags set the volume acts as the blade; with neither set it forwards nothing.
  if (knife) {
    if (enter) k->OnKnifeEnter(*b);
    else k->OnKnifeExit(*b);
  } else if (tip) {
    if (enter) k->OnTipEnter(*b);
    else k->OnTipExit(*b);
  }
}
