#include "core/PDController.h"

#include "engine/runtime/Time.h"

#include <cmath>

using engine::Vec3;

namespace {
// dk * (e - lastE) / h, or zero for a step length that cannot be divided by.
inline Vec3 derivative(const Vec3& e, const Vec3& lastE, float dk, float h) {
  if (!(h > 0.0f) || !std::isfinite(h)) return {};
  return (e - lastE) * (dk / h);
}
}  // namespace

Vec3 PDController::CalculatePD(const Vec3& e, float pk, float dk, float h) {
  const Vec3 P = e * pk;
  const float m = P.magnitude();
  // 0.5 P + 0.0007 m^2 (P / m), written as one scale of P; below the threshold there is no
  // direction to boost along and only the linear half remains.
  p = m > kPDShapeThreshold ? P * (0.5f + kPDQuadraticGain * m) : P * 0.5f;
  d = derivative(e, lastE, dk, h);
  pd = p + d;
  lastE = e;
  if (resetFlag) {
    resetFlag = false;
    return {};
  }
  return pd;
}

Vec3 PDController::CalculatePD(const Vec3& e, float pk, float dk, const engine::Time& time) {
  return CalculatePD(e, pk, dk, time.fixedDeltaTime());
}

void PDController::visit(engine::FieldVisitor& v) {
  v.field("pd", pd);
  v.field("p", p);
  v.field("d", d);
  v.field("lastE", lastE);
  v.field("resetFlag", resetFlag);
}
