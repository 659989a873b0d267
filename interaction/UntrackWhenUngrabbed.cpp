/*
 * Pins the object to its starting local position in frames without a selected grab, leaving its
 * rotation alone.
 */
#include "interaction/UntrackWhenUngrabbed.h"

#include "core/PositionTracker.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "interaction/SimpleGrab.h"

void UntrackWhenUngrabbed::visit(engine::FieldVisitor& v) {
  v.state("grab", grab);
  v.field("posTracker", posTracker);
  v.state("StartLocalPos", StartLocalPos);
}

void UntrackWhenUngrabbed::onFirstUpdate() {
  StartLocalPos = transform().localPosition();
  grab = gameObject().getComponent<SimpleGrab>();
}

void UntrackWhenUngrabbed::onUpdate() {
  const SimpleGrab* g = grab.get();
  // With no SimpleGrab on the object, g is null and the position is reset every frame.
  if (!g || !g->Selected) transform().setLocalPosition(StartLocalPos);
}
