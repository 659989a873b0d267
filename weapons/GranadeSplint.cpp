/*
 * Frees the pin on its grab event by cutting the parent link and then making its body, if any,
 * non-kinematic.
 */
#include "weapons/GranadeSplint.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

void GranadeSplint::visit(engine::FieldVisitor& v) { v.method("OnGrabbed", this, &GranadeSplint::OnGrabbed); }

void GranadeSplint::OnGrabbed() {
  transform().setParent(nullptr, true);
  if (auto* b = gameObject().getComponent<engine::Rigidbody>()) b->setIsKinematic(false);
}
