#pragma once
// KillSphere: a placeholder kept for scenes that carry it; Kill() does nothing.
#include "engine/scene/Component.h"

class KillSphere final : public engine::Component {
  ZOV_COMPONENT(KillSphere)
 public:
  void visit(engine::FieldVisitor& v) override { v.method("Kill", this, &KillSphere::Kill); }
  void Kill() {}
};
