#pragma once
// PDTuning: a gain set handed to trackers (PositionTracker / TransformTracker InItTuning).
// Designers edit it as part of the component that holds it; code builds it too. The four gains
// are kept together, in this order, and copied as one block.
#include "engine/math/Vec3.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

struct PDTuning {
  PDTuning() = default;
  // Defaults, then the four gains (TransTraget stays empty).
  PDTuning(float p, float d, float pr, float dr)
      : PositionProportional(p), PositionDerivative(d), RotationProportional(pr), RotationDerivative(dr) {}

  void visit(engine::FieldVisitor& v);

  // Optional target: a tracker taking this set adopts it when it is set.
  engine::Ref<engine::Transform> TransTraget;
  // Carried with the set; the trackers do not copy it.
  engine::Vec3 Tensor{0.1f, 0.1f, 0.1f};
  float PositionProportional = 500;  // position gain (per metre)
  float PositionDerivative = 50;     // position damping (per m/s)
  float RotationProportional = 1;    // rotation gain (per degree)
  float RotationDerivative = 0.1f;   // rotation damping (per degree/s)
  // Carried with the set (m/s); the trackers do not copy it.
  float maxDepenetrationVelocity = 1;
};
