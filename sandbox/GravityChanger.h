#pragma once
// GravityChanger: global gravity follows the orientation of a designer-chosen object (the
// world sphere). Every frame, with x and z the sphere's rotation angles about its x and z axes
// (degrees, 0..360 as Transform::eulerAngles reports them):
//   gravity = (-9.81 sin z, -9.81 cos |x + z|, 9.81 sin x)  m/s^2,
// written to the physics world, so any other writer of global gravity is overridden while this
// component is active. An unrotated sphere gives (0, -9.81, 0).
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class GravityChanger final : public engine::Component {
  ZOV_COMPONENT(GravityChanger)
 public:
  static constexpr float kG = 9.81f;  // m/s^2

  // Gravity for rotation angles x and z (degrees).
  static engine::Vec3 gravityFor(float xDeg, float zDeg);

  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;

  // The world sphere's rotation angles become zero (designer-callable, for a reset button).
  void ResetGravity();

  // --- settings ---
  engine::Ref<engine::Transform> worldSphere;  // its orientation steers gravity

  // --- run-time state ---
  engine::Vec3 gravity;  // m/s^2, the value last written to global gravity
};
