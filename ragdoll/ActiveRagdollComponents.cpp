/*
 * Adds four ragdoll component types to the registry the caller passes in, so a single call makes
 * the whole group known.
 */
#include "ragdoll/ActiveRagdollComponents.h"

#include "ragdoll/RagdollTest.h"
#include "ragdoll/ZovActiveRagdoll.h"
#include "ragdoll/ZovActiveRagdollLocomotion.h"
#include "ragdoll/ZovTransformTracker.h"

void registerActiveRagdollComponents(engine::ComponentRegistry& r) {
  r.add<ZovRagdoll::ZovTransformTracker>();
  r.add<ZovRagdoll::ZovActiveRagdoll>();
  r.add<ZovRagdoll::RagdollTest>();
  r.add<ZovRagdoll::ZovActiveRagdollLocomotion>();
}
