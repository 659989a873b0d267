/*
 * Adds the sandbox component types to the registry handed in; a new one needs both its include and
 * its own add call.
 */
#include "sandbox/SandboxComponents.h"

#include "sandbox/SpawnMenuOpener.h"
#include "sandbox/SpawnSystemNPC.h"
#include "sandbox/SpawnSystemObjects.h"
#include "sandbox/SpawnSystemUtility.h"
#include "sandbox/UtilityRef.h"
// Slow motion and physics settings.
#include "sandbox/GravityChanger.h"
#include "sandbox/PhysicsConfigurator.h"
#include "sandbox/SlowMoManager.h"

void registerSandboxComponents(engine::ComponentRegistry& registry) {
  registry.add<UtilityRef>();
  registry.add<SpawnSystemNPC>();
  // ObjectSpawnMenu, the behaviour behind this menu and the utility one, has a protected
  // constructor and is not registered itself.
  registry.add<SpawnSystemObjects>();
  registry.add<SpawnSystemUtility>();
  registry.add<SpawnMenuOpener>();
  // Slow motion and physics settings.
  registry.add<SlowMoManager>();
  registry.add<GravityChanger>();
  registry.add<PhysicsConfigurator>();
}
