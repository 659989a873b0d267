#include "vehicles/BasicPlaneInput.h"

namespace {
// A difference of two angles in [0, 360) folded into (-180, 180]: a wheel turned back across
// its 0/360 seam reads a small negative turn, not one of nearly -360 degrees.
float fold(float deg) {
  if (deg > 180) return deg - 360;
  if (deg <= -180) return deg + 360;
  return deg;
}
}  // namespace

void BasicPlaneInput::visit(engine::FieldVisitor& v) {
  v.field("controlWheel", controlWheel);
  v.state("ThrustInput", ThrustInput);
  v.state("PitchInput", PitchInput);
  v.state("YawInput", YawInput);
  v.state("RollInput", RollInput);
  v.state("StartRot", StartRot);
}

void BasicPlaneInput::onFirstUpdate() {
  if (controlWheel) StartRot = controlWheel->localEulerAngles();
}

void BasicPlaneInput::onUpdate() {
  const engine::Transform* w = controlWheel.get();
  if (!w) return;
  const engine::Vec3 e = w->localEulerAngles();
  PitchInput = fold(e.x - StartRot.x) * 0.2f;
  RollInput = fold(e.y - StartRot.y) * 0.2f;
}
