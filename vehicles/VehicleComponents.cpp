#include "vehicles/VehicleComponents.h"

#include "vehicles/AeroSurface.h"
#include "vehicles/AeroSurfaceConfig.h"
#include "vehicles/AircraftPhysics.h"

void registerVehicleComponents(engine::ComponentRegistry& registry) {
  registry.add<AeroSurfaceConfig>();
  registry.add<AeroSurface>();
  registry.add<AircraftPhysics>();
}
