/*
 * Adds the vehicle component types to the registry it is given, so that scenes can load them. A
 * new vehicle component needs both its include and its own add line here.
 */
#include "vehicles/VehicleComponents.h"

#include "vehicles/AeroSurface.h"
#include "vehicles/AeroSurfaceConfig.h"
#include "vehicles/AircraftInput.h"
#include "vehicles/AircraftPhysics.h"
#include "vehicles/AirplaneController.h"
#include "vehicles/BasicPlaneInput.h"
#include "vehicles/PlaneAnimation.h"
#include "vehicles/PlaneSounds.h"

void registerVehicleComponents(engine::ComponentRegistry& registry) {
  registry.add<AeroSurfaceConfig>();
  registry.add<AeroSurface>();
  registry.add<AircraftPhysics>();
  registry.add<AirplaneController>();
  registry.add<AircraftInput>();
  registry.add<PlaneAnimation>();
  registry.add<PlaneSounds>();
  registry.add<BasicPlaneInput>();
}
