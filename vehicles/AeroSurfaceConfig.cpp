/*
 * Holds the section and size data of a plate and decides whether it can be used for force
 * calculations. OnValidate repairs what it can and logs what it cannot, while usable only tests
 * and changes nothing.
 */
#include "vehicles/AeroSurfaceConfig.h"

#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <cmath>

void AeroSurfaceConfig::visit(engine::FieldVisitor& v) {
  v.field("liftSlope", liftSlope);
  v.field("skinFriction", skinFriction);
  v.field("zeroLiftAoA", zeroLiftAoA);
  v.field("stallAngleHigh", stallAngleHigh);
  v.field("stallAngleLow", stallAngleLow);
  v.field("chord", chord);
  v.field("flapFraction", flapFraction);
  v.field("span", span);
  v.field("autoAspectRatio", autoAspectRatio);
  v.field("aspectRatio", aspectRatio);
  v.method("OnValidate", this, &AeroSurfaceConfig::validateForDesigner);
}

// Drops the result, as the registered method returns nothing; a failure still reaches the log.
void AeroSurfaceConfig::validateForDesigner() { OnValidate(); }

// The chord is raised to its minimum before the division, so the automatic ratio never divides by
// zero: span 2 and chord 0.5 give 4. NaN passes all the comparisons unchanged and is caught by
// usable().
bool AeroSurfaceConfig::OnValidate() {
  if (flapFraction > 0.4f) flapFraction = 0.4f;
  if (flapFraction < 0) flapFraction = 0;
  if (stallAngleHigh < 0) stallAngleHigh = 0;
  if (stallAngleLow > 0) stallAngleLow = 0;
  if (chord < 0.001f) chord = 0.001f;
  if (autoAspectRatio) aspectRatio = span / chord;
  const bool ok = usable();
  if (!ok) world().log().error("AeroSurfaceConfig is not usable: " + transform().path());
  return ok;
}

bool AeroSurfaceConfig::usable() const {
  const float values[] = {liftSlope, skinFriction, zeroLiftAoA, stallAngleHigh, stallAngleLow,
                          chord, flapFraction, span, aspectRatio};
  for (float x : values)
    if (!std::isfinite(x)) return false;
  // liftCurve divides by the slope and by terms of the aspect ratio. A span of zero or less is
  // refused here, not corrected.
  return span > 0 && liftSlope != 0 && aspectRatio > 0 && chord >= 0.001f;
}
