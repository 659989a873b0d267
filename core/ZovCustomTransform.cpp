/*
 * Copies the world position of one transform and the world rotation of another onto this object.
 */
#include "core/ZovCustomTransform.h"

#include "engine/scene/GameObject.h"

using engine::Transform;

void ZovCustomTransform::onPhysicsStep() {
  const Transform* p = targetPos.get();
  const Transform* r = targetRot.get();
  Transform& self = transform();
  // Both values are read before the write, which could otherwise move a target parented under this
  // object.
  if (p && r) self.setPositionAndRotation(p->position(), r->rotation());
  else if (p) self.setPosition(p->position());
  else if (r) self.setRotation(r->rotation());
}

void ZovCustomTransform::visit(engine::FieldVisitor& v) {
  v.field("targetPos", targetPos);
  v.field("targetRot", targetRot);
}
