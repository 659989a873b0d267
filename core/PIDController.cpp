/*
 * Runs the linear PID step and feeds it the host's frame and physics step lengths.
 */
#include "core/PIDController.h"

#include "engine/runtime/Time.h"

#include <cmath>

using engine::Vec3;

Vec3 PIDController::CalculatePID(const Vec3& e, float pk, float ik, float dk, float dt, float h) {
  p = e * pk;
  i += e * (dt * ik);
  d = (h > 0.0f && std::isfinite(h)) ? (e - lastE) * (dk / h) : Vec3{};
  pd = p + i + d;
  lastE = e;
  // The integral has already grown by this call's error, so an armed call must clear it here; p,
  // d, pd and lastE keep this call's values.
  if (resetFlag) {
    resetFlag = false;
    i = {};
    return {};
  }
  return pd;
}

Vec3 PIDController::CalculatePID(const Vec3& e, float pk, float ik, float dk, const engine::Time& time) {
  return CalculatePID(e, pk, ik, dk, time.deltaTime(), time.fixedDeltaTime());
}

void PIDController::visit(engine::FieldVisitor& v) {
  v.state("pd", pd);
  v.state("p", p);
  v.state("i", i);
  v.state("d", d);
  v.state("lastE", lastE);
  v.state("resetFlag", resetFlag);
}
