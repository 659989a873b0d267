/*
 * Pages through a list of level cards by one index that the arrows, enabling and data loads
 * change. Each of these sets the index first and then calls Refresh, which bounds it and switches
 * cards and arrows together. The game data is looked up by tag once and cached for the later
 * calls.
 */
#include "game/flow/CampaignMenu.h"

#include "game/GameData.h"
#include "game/flow/FlowLookup.h"

#include <algorithm>

void CampaignMenu::visit(engine::FieldVisitor& v) {
  // Editor headings: "UI Level Elements" (levelUIs), "UI Button Elements" (the arrows).
  v.field("levelUIs", levelUIs);
  v.field("prevButton", prevButton);
  v.field("nextButton", nextButton);
  v.state("gameData", gameData);
  v.state("displayedLevelIndex", displayedLevelIndex);
  v.method("Next", this, &CampaignMenu::Next);
  v.method("Prev", this, &CampaignMenu::Prev);
}

GameData* CampaignMenu::findGameData() {
  if (!gameData) gameData = componentOnTagged<GameData>(scene(), GameData::kTag);
  return gameData.get();
}

// Uses the cached game data without looking it up, so until that is found the level counts as 0.
// With 5 cards and level 7 the result is 4; without cards lastCard is -1 and max lifts it to 0,
// which keeps the clamp range in Refresh valid.
int CampaignMenu::lastShownIndex() const {
  const GameData* data = gameData.get();
  const int reached = data && data->gameProgress ? data->gameProgress->level : 0;
  const int lastCard = static_cast<int>(levelUIs.size()) - 1;
  return std::max(0, std::min(reached, lastCard));
}

void CampaignMenu::Refresh() {
  const int last = lastShownIndex();
  displayedLevelIndex = std::clamp(displayedLevelIndex, 0, last);
  for (size_t i = 0; i < levelUIs.size(); ++i)
    if (engine::GameObject* card = levelUIs[i].get()) card->setActive(static_cast<int>(i) == displayedLevelIndex);
  if (engine::GameObject* next = nextButton.get()) next->setActive(displayedLevelIndex < last);
  if (engine::GameObject* prev = prevButton.get()) prev->setActive(displayedLevelIndex > 0);
}

void CampaignMenu::ShowLevelReached() {
  const GameData* data = findGameData();
  displayedLevelIndex = data && data->gameProgress ? data->gameProgress->level : 0;
  Refresh();
}

void CampaignMenu::Next() {
  // Saturating: the clamp in Refresh bounds it anyway, and INT_MAX + 1 would overflow.
  if (displayedLevelIndex < lastShownIndex()) ++displayedLevelIndex;
  Refresh();
}

void CampaignMenu::Prev() {
  if (displayedLevelIndex > 0) --displayedLevelIndex;
  Refresh();
}

void CampaignMenu::onEnable() { ShowLevelReached(); }

void CampaignMenu::onFirstUpdate() {
  GameData* data = findGameData();
  if (!data) return;
  // The game data may load the save after this menu was enabled (both start with the scene).
  dataLoadedToken_ = data->DataLoaded.add([this] { ShowLevelReached(); }, this);
  // The handler added above hears only later events, so when firstLoad is already false the cards
  // are refreshed here at once.
  if (!data->firstLoad) ShowLevelReached();
}

void CampaignMenu::onDestroy() {
  // The handler captures this, so it must not outlive the menu; token 0 means nothing was
  // subscribed.
  if (GameData* data = gameData.get(); data && dataLoadedToken_ != 0) data->DataLoaded.remove(dataLoadedToken_);
  dataLoadedToken_ = 0;
}
