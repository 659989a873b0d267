#include "sandbox/SandboxComponents.h"

#include "engine/assets/ComponentRegistry.h"
// Slow motion and physics settings.
#include "sandbox/GravityChanger.h"
#include "sandbox/PhysicsConfigurator.h"
#include "sandbox/SlowMoManager.h"

void registerSandboxComponents(engine::ComponentRegistry& registry) {
  // Slow motion and physics settings.
  registry.add<SlowMoManager>();
  registry.add<GravityChanger>();
  registry.add<PhysicsConfigurator>();
}
