#include "npc/NPCDamageComponents.h"

#include "npc/CommonNPCTriggers.h"
#include "npc/NPCHitTarget.h"

void registerNPCDamageComponents(engine::ComponentRegistry& registry) {
  registry.add<CommonNPCTriggers>();
  registry.add<NPCHitTarget>();
}
