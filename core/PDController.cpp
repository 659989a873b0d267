#include "core/PDController.h"

#include "engine/runtime/Time.h"

#include <cmath>

using engine::Vec3;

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
