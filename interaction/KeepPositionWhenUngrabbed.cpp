/*
 * Saves the local pose in held frames and writes it back in the others, so a change made from
 * elsewhere lasts only if a grab is selected.
 */
#include "interaction/KeepPositionWhenUngrabbed.h"

#include "engine/scene/Transform.h"
#include "interaction/SimpleGrab.h"

void KeepPositionWhenUngrabbed::visit(engine::FieldVisitor& v) {
  v.field("grabInter", grabInter);
  v.state("lastLocalRot", lastLocalRot);
  v.state("lastLocalPos", lastLocalPos);
}

// Seeds the remembered pose; without it the first frame not held would write the members' initial
// values.
void KeepPositionWhenUngrabbed::onFirstUpdate() {
  lastLocalPos = transform().localPosition();
  lastLocalRot = transform().localRotation();
}

void KeepPositionWhenUngrabbed::onUpdate() {
  bool held = false;
  // An empty list, or one with only null references, counts as not held.
  for (const engine::Ref<SimpleGrab>& g : grabInter)
    if (const SimpleGrab* s = g.get(); s && s->Selected) held = true;
  engine::Transform& t = transform();
  if (held) {
    lastLocalPos = t.localPosition();
    lastLocalRot = t.localRotation();
  } else {
    t.setLocalPositionAndRotation(lastLocalPos, lastLocalRot);
  }
}
