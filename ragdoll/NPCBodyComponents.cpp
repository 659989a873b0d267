/*
 * Keeps no state of its own: each call adds the five body component types, one by one, to the
 * registry the caller passes in.
 */
#include "ragdoll/NPCBodyComponents.h"

#include "ragdoll/BalanceBall.h"
#include "ragdoll/BalanceBallNPC.h"
#include "ragdoll/LocoMotionSphereAnimator.h"
#include "ragdoll/ZovActiveRagdollCreator.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

void registerNPCBodyComponents(engine::ComponentRegistry& registry) {
  registry.add<ZovActiveRagdollPhysics>();
  registry.add<LocoMotionSphereAnimator>();
  registry.add<BalanceBall>();
  registry.add<BalanceBallNPC>();
  registry.add<ZovActiveRagdollCreator>();
}
