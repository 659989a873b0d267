/*
 * Adds the damage, team and test-driver components to a registry by type; brains such as NPCLogik
 * and EnemyNPCLogic come from registerNPCComponents.
 */
#include "npc/NPCDamageComponents.h"

#include "npc/BaseGameLogic.h"
#include "npc/BaseNPCLogic.h"
#include "npc/CommonNPCTriggers.h"
#include "npc/NPCController.h"
#include "npc/NPCHitTarget.h"

void registerNPCDamageComponents(engine::ComponentRegistry& registry) {
  registry.add<CommonNPCTriggers>();
  registry.add<NPCHitTarget>();
  registry.add<BaseNPCLogic>();
  registry.add<BaseGameLogic>();
  registry.add<NPCController>();
}
