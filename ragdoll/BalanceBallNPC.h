#pragma once
// BalanceBallNPC: the position loop over BalanceBall. Once per physics step the distance of
// the sphere from where it stood at its first update goes through a PD controller; the result,
// weakened by the designer's isAngle of the BalanceBall and capped at maxAngle degrees, becomes
// the tilt BalanceBall holds, so the body leans back towards its starting point.
#include "core/PDController.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class BalanceBall;

class BalanceBallNPC final : public engine::Component {
  ZOV_COMPONENT(BalanceBallNPC)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  float maxAngle = 5;  // degrees; longest tilt command
  float p = 10;
  float d = 5;
  engine::Ref<BalanceBall> balanceBall;  // designer-set
  engine::Vec3 targetPos;                // m, own world position at first update
  engine::Vec3 error;                    // m, targetPos minus own position
  engine::Vec3 angle;                    // degrees, the tilt command of the last step
  PDController controller;
};
