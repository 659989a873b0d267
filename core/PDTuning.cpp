/*
 * Presents a gain set to a field visitor, each value under its member's exact spelling,
 * TransTraget included; changing a string changes the name a visitor sees.
 */
#include "core/PDTuning.h"

#include "engine/scene/GameObject.h"  // FieldVisitor::field(Ref<T>) is defined there

void PDTuning::visit(engine::FieldVisitor& v) {
  v.field("TransTraget", TransTraget);
  v.field("Tensor", Tensor);
  v.field("PositionProportional", PositionProportional);
  v.field("PositionDerivative", PositionDerivative);
  v.field("RotationProportional", RotationProportional);
  v.field("RotationDerivative", RotationDerivative);
  v.field("maxDepenetrationVelocity", maxDepenetrationVelocity);
}
