// The campaign cards on hand-built objects: which card and arrows show for the level reached,
// paging, and the bounds a save can break (a level past the cards, a negative level).
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "game/GameData.h"
#include "game/flow/CampaignMenu.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using engine::GameObject;

namespace {

// Game data (never started: the test sets the progress it publishes), cards and arrows, and a
// campaign menu created last, so that its enable sees the progress.
struct Campaign {
  engine::World world;
  GameData* data = nullptr;
  std::vector<GameObject*> cards;
  GameObject* prev = nullptr;
  GameObject* next = nullptr;
  CampaignMenu* menu = nullptr;

  Campaign(int level, int cardCount) {
    GameObject& g = world.scene().createObject("GameData");
    g.setTag(GameData::kTag);
    data = &g.addComponent<GameData>();
    data->gameProgress->level = level;
    for (int i = 0; i < cardCount; ++i) cards.push_back(&world.scene().createObject("Card" + std::to_string(i)));
    prev = &world.scene().createObject("Prev");
    next = &world.scene().createObject("Next");
    GameObject& m = world.scene().createObject("Campaign");
    m.setActive(false);
    menu = &m.addComponent<CampaignMenu>();
    for (GameObject* c : cards) menu->levelUIs.push_back(c);
    menu->prevButton = prev;
    menu->nextButton = next;
    m.setActive(true);  // on enable: the level reached, refreshed
  }
  // Index of the one active card, -1 when none or several are active.
  int shownCard() const {
    int shown = -1;
    for (size_t i = 0; i < cards.size(); ++i)
      if (cards[i]->activeSelf()) {
        if (shown >= 0) return -1;
        shown = static_cast<int>(i);
      }
    return shown;
  }
};

}  // namespace

TEST(CampaignMenu, ShowsOneCardUpToTheLevelReached) {
  struct Case {
    const char* what;
    int level, cards;
    const char* ops;  // 'n' Next, 'p' Prev, applied in order
    int shown;
    bool prevShown, nextShown;
  };
  const Case cases[] = {
      {"level 0: the first card, no arrows", 0, 3, "", 0, false, false},
      {"opens on the level reached", 2, 3, "", 2, true, false},
      {"Prev pages back", 2, 3, "p", 1, true, true},
      {"Prev stops at the first card", 1, 3, "ppp", 0, false, true},
      {"Next stops at the level reached", 1, 3, "pnnn", 1, true, false},
      {"a level past the last card shows the last card", 7, 3, "", 2, true, false},
      {"and Next cannot leave the cards", 7, 3, "nn", 2, true, false},
      {"a negative level clamps to the first card", -3, 3, "", 0, false, false},
      {"the largest level stays inside", INT_MAX, 2, "n", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Campaign k(c.level, c.cards);
    for (const char* op = c.ops; *op; ++op) *op == 'n' ? k.menu->Next() : k.menu->Prev();
    EXPECT_EQ(k.menu->displayedLevelIndex, c.shown);
    EXPECT_EQ(k.shownCard(), c.shown);
    EXPECT_EQ(k.prev->activeSelf(), c.prevShown);
    EXPECT_EQ(k.next->activeSelf(), c.nextShown);
  }
}

TEST(CampaignMenu, WithoutCardsNothingIsIndexed) {
  Campaign k(2, 0);
  k.menu->Next();
  EXPECT_EQ(k.menu->displayedLevelIndex, 0);
  EXPECT_FALSE(k.next->activeSelf());
  EXPECT_FALSE(k.prev->activeSelf());
}

TEST(CampaignMenu, EnablingAgainShowsTheLevelReached) {
  Campaign k(2, 3);
  k.menu->Prev();
  k.menu->Prev();
  k.menu->gameObject().setActive(false);
  k.menu->gameObject().setActive(true);
  EXPECT_EQ(k.shownCard(), 2);
}
