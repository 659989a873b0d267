/*
 * Rejects an unusable lifetime and leaves the timing to one delayed destroy, so no per-frame
 * countdown is kept here.
 */
#include "weapons/DestroyAfter.h"

#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"

#include <cmath>

std::string DestroyAfter::checkFields() const {
  // The negated test also catches NaN, for which >= is false.
  if (!(lifetime >= 0.0f) || !std::isfinite(lifetime))
    return "lifetime: must be finite and >= 0 s, got " + engine::formatFloat(lifetime);
  return {};
}

void DestroyAfter::onFirstUpdate() { world().destroy(&gameObject(), lifetime); }
