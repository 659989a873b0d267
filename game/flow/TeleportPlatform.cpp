/*
 * Passes level-end and menu calls on to the game data and the campaign button; each call does
 * nothing when its target is missing.
 */
#include "game/flow/TeleportPlatform.h"

#include "game/GameData.h"
#include "game/flow/FlowLookup.h"

void TeleportPlatform::visit(engine::FieldVisitor& v) {
  v.field("campaign", campaign);
  v.state("gameData", gameData);
  v.method("LevelFinished", this, &TeleportPlatform::LevelFinished);
  v.method("OpenCampaign", this, &TeleportPlatform::OpenCampaign);
}

void TeleportPlatform::onFirstUpdate() { gameData = componentOnTagged<GameData>(scene(), GameData::kTag); }

void TeleportPlatform::LevelFinished(int level) {
  // A level-end event may come before this component's first update.
  if (!gameData) gameData = componentOnTagged<GameData>(scene(), GameData::kTag);
  GameData* data = gameData.get();
  if (!data) return;
  // Finishing an earlier level again must not lower the progress: with level 3 reached, 5 is
  // stored and 2 leaves it at 3.
  if (data->gameProgress && level >= data->gameProgress->level) data->gameProgress->level = level;
  data->SaveGameProgress();
}

void TeleportPlatform::OpenCampaign() {
  if (engine::Button* b = campaign.get()) b->Press();
}
