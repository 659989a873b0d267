/*
 * Follows its source's local position and turns about the vertical axis only, to the heading the
 * source faces.
 */
#include "player/DirectionTracker.h"

#include "engine/math/Quat.h"

void DirectionTracker::onUpdate() {
  handDir.y = 0;
  const engine::Transform* s = source.get();
  if (!s) return;
  transform().setLocalPosition(s->localPosition());
  const engine::Vec3 up = s->up();
  // Pitched 80 degrees down, up.y is cos 80, about 0.17, so the up vector gives the heading.
  const engine::Vec3 d = up.y > kSteepUp ? s->forward() : up;
  const engine::Vec3 flat{d.x, 0, d.z};
  if (flat.sqrMagnitude() < 1e-12f) return;  // no heading: keep the last yaw
  transform().setRotation(engine::Quat::lookRotation(flat, engine::Vec3::up()));
}

void DirectionTracker::visit(engine::FieldVisitor& v) {
  v.field("source", source);
  v.state("handDir", handDir);
}
