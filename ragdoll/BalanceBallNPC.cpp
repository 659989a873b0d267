/*
 * Steers a BalanceBall back to a remembered position by turning the position error into a tilt
 * command each physics step. The command replaces the ball's target, including any drift gathered
 * there.
 */
#include "ragdoll/BalanceBallNPC.h"

#include "engine/runtime/World.h"
#include "engine/scene/Transform.h"
#include "ragdoll/BalanceBall.h"

#include <cmath>

using namespace engine;

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
}

void BalanceBallNPC::visit(FieldVisitor& v) {
  v.field("maxAngle", maxAngle);
  v.field("p", p);
  v.field("d", d);
  v.field("balanceBall", balanceBall);
  v.state("targetPos", targetPos);
  v.state("error", error);
  v.state("angle", angle);
  v.state("controller", controller);
}

void BalanceBallNPC::onFirstUpdate() { targetPos = transform().position(); }

void BalanceBallNPC::onPhysicsStep() {
  BalanceBall* ball = balanceBall.get();
  if (!ball) return;
  error = targetPos - transform().position();
  angle = controller.CalculatePD(error, p, d, world().time());
  angle.x *= std::fabs(std::cos(ball->isAngle.x * kDegToRad));
  angle.z *= std::fabs(std::cos(ball->isAngle.z * kDegToRad));
  const float len = angle.magnitude();
  // Scaling the whole vector keeps its direction: a length of 12 with a limit of 5 is multiplied
  // by 5/12.
  if (len > maxAngle) angle = angle * (maxAngle / len);
  // A positive turn about x leans the body towards +z, and one about z towards -x, hence the swap
  // and the minus sign.
  ball->SetTarget({angle.z, 0, -angle.x});
}
