/*
 * Adapts the host's clock to the inline step and exposes the controller's running values,
 * including the lastE and resetFlag that shape the next output.
 */
#include "core/PDController.h"

#include "engine/runtime/Time.h"

#include <cmath>

using engine::Vec3;

Vec3 PDController::CalculatePD(const Vec3& e, float pk, float dk, const engine::Time& time) {
  return CalculatePD(e, pk, dk, time.fixedDeltaTime());
}

void PDController::visit(engine::FieldVisitor& v) {
  v.state("pd", pd);
  v.state("p", p);
  v.state("d", d);
  v.state("lastE", lastE);
  v.state("resetFlag", resetFlag);
}
