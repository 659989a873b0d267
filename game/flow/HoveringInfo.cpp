/*
 * Looks up the head once, then places and turns the label from the source and head poses each
 * frame; while either is null the label keeps its last pose.
 */
#include "game/flow/HoveringInfo.h"

#include "engine/math/Quat.h"
#include "game/flow/FlowLookup.h"

void HoveringInfo::visit(engine::FieldVisitor& v) {
  v.field("source", source);
  v.field("offset", offset);
  v.state("cam", cam);
}

void HoveringInfo::onFirstUpdate() { cam = headTransform(scene()); }

void HoveringInfo::onUpdate() {
  const engine::Transform* s = source.get();
  const engine::Transform* head = cam.get();
  if (!s || !head) return;
  engine::Transform& t = transform();
  t.setPosition(s->position() + head->transformDirection(offset));
  const engine::Vec3 away = t.position() - head->position();
  // Skipped within a micrometre of the head, where no direction is left to look along.
  if (away.sqrMagnitude() > 1e-12f) t.setRotation(engine::Quat::lookRotation(away, engine::Vec3::up()));
}
