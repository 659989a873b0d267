#include "npc/NPCComponents.h"

#include "npc/BloodOnStart.h"
#include "npc/CombatAnimator.h"
#include "npc/EyeAnimation.h"
#include "npc/NPCPatrol.h"

void registerNPCComponents(engine::ComponentRegistry& registry) {
  registry.add<CombatAnimator>();
  registry.add<EyeAnimation>();
  registry.add<BloodOnStart>();
  registry.add<NPCPatrol>();
}
