#pragma once
// CampaignMenu: shows one level card at a time, up to the level reached
// (GameProgress::level), with arrow buttons to page between them.
//
// On enable, and on every DataLoaded (so that a menu already active when the first scene starts
// shows the loaded progress, not the designer default it had before loading):
// displayedLevelIndex = the level reached; refresh.
// Refresh: displayedLevelIndex is clamped to 0..the last card that may show, which is the level
// reached, bounded by the last card (a level past the cards, as an edited save or a level count
// above the card count gives, shows the last card), and 0 for a negative level; only that card
// is active; nextButton is active while a later card may show, prevButton while an earlier one
// exists. Without cards nothing is indexed.
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <vector>

class GameData;

class CampaignMenu final : public engine::Component {
  ZOV_COMPONENT(CampaignMenu)
 public:
  // displayedLevelIndex + 1, then refresh (the arrow button).
  void Next();
  // displayedLevelIndex - 1, then refresh.
  void Prev();
  // The clamp and the card and button states of the header comment.
  void Refresh();
  // displayedLevelIndex = the level reached, then refresh.
  void ShowLevelReached();
  // The highest card index that may show (0 when there are no cards or no progress).
  int lastShownIndex() const;

  void visit(engine::FieldVisitor& v) override;
  void onEnable() override;
  void onFirstUpdate() override;
  void onDestroy() override;

  // --- designer-set ---
  std::vector<engine::Ref<engine::GameObject>> levelUIs;  // one card per campaign level
  engine::Ref<engine::GameObject> prevButton;
  engine::Ref<engine::GameObject> nextButton;

  // --- run-time state ---
  engine::Ref<GameData> gameData;
  int displayedLevelIndex = 0;

 private:
  GameData* findGameData();
  engine::EventList::Token dataLoadedToken_ = 0;
};
