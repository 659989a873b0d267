#pragma once
// FixLocalPosition: holds the object at the local position it had at the first update, written
// back every physics step (before the solver), whatever moved it.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

class FixLocalPosition final : public engine::Component {
  ZOV_COMPONENT(FixLocalPosition)
 public:
  void visit(engine::FieldVisitor& v) override { v.state("LocalPos", LocalPos); }
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  engine::Vec3 LocalPos;
};
