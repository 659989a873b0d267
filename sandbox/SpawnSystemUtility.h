#pragma once
// SpawnSystemUtility: the utility menu; the behaviour is ObjectSpawnMenu's, these are its
// operation names for the menu's buttons.
#include "sandbox/ObjectSpawnMenu.h"

class SpawnSystemUtility final : public ObjectSpawnMenu {
  ZOV_COMPONENT(SpawnSystemUtility)
 public:
  void visit(engine::FieldVisitor& v) override;

  void spawnUtilityByID(int index) { spawnByID(index); }  // the item with this ID
  void prev() { step(-1); }                                // previous item, wrapping
  void next() { step(1); }                                 // next item, wrapping
  void resetSelection() { letGo(); }                       // let go where it is
  void OnSelectingQuit() { quit(); }                       // remove the hovering item
  void OnSelectExit() { letGo(); }                         // after a grab
};
