/*
 * Adds the twelve component types of this folder to the registry it is given, one call per type,
 * and keeps no state of its own.
 */
#include "game/flow/GameFlowComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/flow/CampaignMenu.h"
#include "game/flow/HoveringInfo.h"
#include "game/flow/InitCamToCanvas.h"
#include "game/flow/MenuMovement.h"
#include "game/flow/MenuPages.h"
#include "game/flow/MenuPosition.h"
#include "game/flow/MenuRef.h"
#include "game/flow/SceneLoadEffect.h"
#include "game/flow/SceneLoader.h"
#include "game/flow/SettingsMenu.h"
#include "game/flow/TeleportPlatform.h"
#include "game/flow/TeleportTrigger.h"

// The type is the only argument of each add, so a new component needs both its header included
// above and a line here.
void registerGameFlowComponents(engine::ComponentRegistry& registry) {
  registry.add<MenuPosition>();
  registry.add<MenuRef>();
  registry.add<MenuPages>();
  registry.add<SettingsMenu>();
  registry.add<CampaignMenu>();
  registry.add<TeleportPlatform>();
  registry.add<TeleportTrigger>();
  registry.add<SceneLoadEffect>();
  registry.add<SceneLoader>();
  registry.add<HoveringInfo>();
  registry.add<InitCamToCanvas>();
  registry.add<MenuMovement>();
}
