#pragma once
// BalanceBall: keeps the main body (the sphere's parent) above its sphere like a ball-balancing
// robot, once per physics step. The tilt of the main body (its local Euler x and z, degrees,
// turned into the world by its heading) is compared with `target`; a PID on the difference
// becomes a world torque on the sphere. The sphere's spin slowly shifts the target against the
// roll. Past maxError degrees balancing gives up: the sphere is stopped and a character body
// on the parent goes limp; balancing resumes once the body is back within 25 degrees of upright.
#include "core/PIDController.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Rigidbody;
}

class BalanceBall final : public engine::Component {
  ZOV_COMPONENT(BalanceBall)
 public:
  // Tilt (degrees) under which a lost balance is taken up again.
  static constexpr float kRecoverAngle = 25.0f;
  // Target shift per rad/s of sphere spin per second (degrees).
  static constexpr float kTargetDriftPerSpin = -0.05f;

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // The tilt to hold (degrees about world x and z); the position loop sets it every step.
  void SetTarget(const engine::Vec3& tilt) { target = tilt; }
  // The parent's tilt as measured for balancing (degrees, see above); zero without a parent.
  engine::Vec3 MeasuredTilt() const;

  float maxError = 30;  // degrees; beyond it balancing gives up
  bool active = true;   // balancing is running
  float p = 100, i = 1, d = 10;
  engine::Vec3 error;    // target minus measured tilt (degrees)
  engine::Vec3 target;   // target tilt of the main body (degrees)
  engine::Vec3 isAngle;  // designer-set; read by BalanceBallNPC
  PIDController pdController;            // fresh on first update
  engine::Ref<engine::Rigidbody> rigid;  // the sphere's
};
