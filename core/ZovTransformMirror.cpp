/*
 * Writes one transform's pose over another's each physics step, in local or world space.
 */
#include "core/ZovTransformMirror.h"

#include "engine/scene/GameObject.h"

using engine::Transform;

void ZovTransformMirror::Init(engine::Ref<Transform> newTarget, engine::Ref<Transform> newSource) {
  target = newTarget;
  source = newSource;
}

void ZovTransformMirror::onPhysicsStep() {
  Transform* to = target.get();
  const Transform* from = source.get();
  if (!to || !from) return;
  if (Local) {
    // Local values are copied unchanged although each is relative to its own parent, so the world
    // poses can differ when the parents' poses do.
    if (onlyRotation) to->setLocalRotation(from->localRotation());
    else to->setLocalPositionAndRotation(from->localPosition(), from->localRotation());
  } else {
    if (onlyRotation) to->setRotation(from->rotation());
    else to->setPositionAndRotation(from->position(), from->rotation());
  }
}

void ZovTransformMirror::visit(engine::FieldVisitor& v) {
  v.field("target", target);
  v.field("source", source);
  v.field("Local", Local);
  v.field("onlyRotation", onlyRotation);
}
