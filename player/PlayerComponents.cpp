#include "player/PlayerComponents.h"

#include "player/HandPrecense.h"
#include "player/PhysicalHand.h"
#include "player/VRInput.h"
#include "player/XRPoseDriver.h"

void registerPlayerComponents(engine::ComponentRegistry& registry) {
  registry.add<VRInput>();
  registry.add<XRPoseDriver>();
  registry.add<PhysicalHand>();
  registry.add<HandPrecense>();
}
