#pragma once
// BasicPlaneInput: reads a single control wheel each frame. Its rest local Euler angles are
// recorded on the first update; PitchInput = w(x - rest x) x 0.2 and RollInput =
// w(y - rest y) x 0.2 (degrees, w folds the difference into (-180, 180]). Nothing reads it; it is
// kept for designers who wire a wheel by hand.
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class BasicPlaneInput final : public engine::Component {
  ZOV_COMPONENT(BasicPlaneInput)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- settings ---
  engine::Ref<engine::Transform> controlWheel;
  // --- state ---
  float ThrustInput = 0;
  float PitchInput = 0;
  float YawInput = 0;
  float RollInput = 0;
  engine::Vec3 StartRot;  // rest local Euler angles, degrees
};
