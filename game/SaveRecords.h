#pragma once
// The four records of the save file. Plain data: constructors set the defaults and nothing else.
//
// Records refer to each other through shared pointers because the game shares them: after
// loading, GameData::playerInfo is the very object dataContainer.playerInformation points at,
// and copying a SaveDataContainer copies the two pointers (a shallow copy), so both containers
// share their sub-records. A null pointer is "no record" (written as the format's null object).
//
// Designer-set copies (fields of GameData in scene files) are visited like any nested struct;
// the optional inventory is given as a list of at most one entry ("inventory": [] or [{...}]).
#include "engine/scene/FieldVisitor.h"

#include <cstddef>
#include <memory>

// Holster contents: weapon identifiers (a gun's weaponID), -1 for an empty holster.
struct Inventory {
  int secondaryID = -1;
  int primary1ID = -1;
  int primary2ID = -1;

  void visit(engine::FieldVisitor& v) {
    v.field("secondaryID", secondaryID);
    v.field("primary1ID", primary1ID);
    v.field("primary2ID", primary2ID);
  }
  bool operator==(const Inventory&) const = default;
};

// Player settings.
struct PlayerInformation {
  float playerHeight = 1.8f;     // metres; the avatar is chosen and scaled from it
  bool snapTurn = true;          // true: turn in snaps; false: turn smoothly
  float rotationSpeed = 0.45f;   // sets both the smooth turning rate and the snap angle
  std::shared_ptr<Inventory> inventory;  // none by default; readers must test it

  void visit(engine::FieldVisitor& v) {
    v.field("playerHeight", playerHeight);
    v.field("snapTurn", snapTurn);
    v.field("rotationSpeed", rotationSpeed);
    engine::ListField optional{
        &inventory,
        [](void* p) -> size_t { return *static_cast<std::shared_ptr<Inventory>*>(p) ? 1 : 0; },
        [](void* p, size_t n) {
          auto& inv = *static_cast<std::shared_ptr<Inventory>*>(p);
          if (n == 0) inv.reset();
          else if (!inv) inv = std::make_shared<Inventory>();
        },
        [](void* p, size_t i, engine::FieldVisitor& fv) {
          auto& inv = *static_cast<std::shared_ptr<Inventory>*>(p);
          if (i == 0 && inv) fv.field("", *inv);
        }};
    v.listField("inventory", optional);
  }
};

// Campaign progress.
struct GameProgress {
  int level = 0;       // index of the highest campaign level reached
  int levelCount = 5;  // number of campaign levels

  void visit(engine::FieldVisitor& v) {
    v.field("level", level);
    v.field("levelCount", levelCount);
  }
  bool operator==(const GameProgress&) const = default;
};

// The root object of the save file.
struct SaveDataContainer {
  std::shared_ptr<PlayerInformation> playerInformation;
  std::shared_ptr<GameProgress> progress;

  // A container whose two sub-records exist with their defaults (a designer-set container).
  static SaveDataContainer withDefaults() {
    SaveDataContainer c;
    c.playerInformation = std::make_shared<PlayerInformation>();
    c.progress = std::make_shared<GameProgress>();
    return c;
  }

  // A designer-set container always has both sub-records: visiting creates missing ones.
  void visit(engine::FieldVisitor& v) {
    if (!playerInformation) playerInformation = std::make_shared<PlayerInformation>();
    if (!progress) progress = std::make_shared<GameProgress>();
    v.field("playerInformation", *playerInformation);
    v.field("progress", *progress);
  }
};

// Deep equality of record values (null equals null), for tests and tools.
inline bool sameValues(const Inventory* a, const Inventory* b) {
  return (!a && !b) || (a && b && *a == *b);
}
inline bool sameValues(const PlayerInformation* a, const PlayerInformation* b) {
  if (!a || !b) return !a && !b;
  return a->playerHeight == b->playerHeight && a->snapTurn == b->snapTurn &&
         a->rotationSpeed == b->rotationSpeed && sameValues(a->inventory.get(), b->inventory.get());
}
inline bool sameValues(const GameProgress* a, const GameProgress* b) {
  return (!a && !b) || (a && b && *a == *b);
}
inline bool sameValues(const SaveDataContainer& a, const SaveDataContainer& b) {
  return sameValues(a.playerInformation.get(), b.playerInformation.get()) &&
         sameValues(a.progress.get(), b.progress.get());
}
