/*
 * Adds the character behaviour components to a registry by type. The plain BaseNPCLogic and the
 * damage receivers are added by registerNPCDamageComponents, so a scene that uses both groups
 * needs both calls.
 */
#include "npc/NPCComponents.h"

#include "npc/AlienNPCLogik.h"
#include "npc/BloodOnStart.h"
#include "npc/BoxingHand.h"
#include "npc/CombatAnimator.h"
#include "npc/EnemyNPCLogic.h"
#include "npc/EyeAnimation.h"
#include "npc/NPCLogik.h"
#include "npc/NPCPatrol.h"
#include "npc/ZombieNPCLogik.h"

void registerNPCComponents(engine::ComponentRegistry& registry) {
  registry.add<CombatAnimator>();
  registry.add<EyeAnimation>();
  registry.add<BloodOnStart>();
  registry.add<NPCLogik>();
  registry.add<EnemyNPCLogic>();
  registry.add<ZombieNPCLogik>();
  registry.add<AlienNPCLogik>();
  registry.add<BoxingHand>();
  registry.add<NPCPatrol>();
}
