/*
 * Fills the registry it is given with the player's component types through one add call per type,
 * keeping no state of its own. A further player component needs its header included here and its
 * own add call before this function registers it.
 */
#include "player/PlayerComponents.h"

#include "player/BodyRef.h"
#include "player/DirectionTracker.h"
#include "player/FootIKController.h"
#include "player/HandAnimation.h"
#include "player/HandPrecense.h"
#include "player/LocoMotionHandSphere.h"
#include "player/LocoMotionSphere.h"
#include "player/PhysicalHand.h"
#include "player/PlayerController.h"
#include "player/VRFootIK.h"
#include "player/VRInput.h"
#include "player/VRRig.h"
#include "player/XRPoseDriver.h"

void registerPlayerComponents(engine::ComponentRegistry& registry) {
  registry.add<VRInput>();
  registry.add<XRPoseDriver>();
  registry.add<PhysicalHand>();
  registry.add<HandPrecense>();
  registry.add<HandAnimation>();
  registry.add<PlayerController>();
  registry.add<DirectionTracker>();
  registry.add<LocoMotionSphere>();
  registry.add<LocoMotionHandSphere>();
  registry.add<VRRig>();
  registry.add<VRFootIK>();
  registry.add<FootIKController>();
  registry.add<BodyRef>();
}
