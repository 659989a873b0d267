/*
 * Fills the caller's registry with the tracking components, one add call per type; a new one needs
 * its own line here.
 */
#include "core/CoreComponents.h"

#include "core/PositionTracker.h"
#include "core/TransformTracker.h"
#include "core/ZovCustomTransform.h"
#include "core/ZovTransformMirror.h"

void registerCoreComponents(engine::ComponentRegistry& registry) {
  registry.add<PositionTracker>();
  registry.add<TransformTracker>();
  registry.add<ZovTransformMirror>();
  registry.add<ZovCustomTransform>();
}
