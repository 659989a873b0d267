#pragma once
// SpawnSystemObjects: an object menu (boxes, balls, guns, crates); the behaviour is
// ObjectSpawnMenu's, these are its operation names for the menu's buttons.
#include "sandbox/ObjectSpawnMenu.h"

class SpawnSystemObjects final : public ObjectSpawnMenu {
  ZOV_COMPONENT(SpawnSystemObjects)
 public:
  void visit(engine::FieldVisitor& v) override;

  void SpawnUtilityByID(int index) { spawnByID(index); }  // the item with this ID
  void Prev() { step(-1); }                                // previous item, wrapping
  void Next() { step(1); }                                 // next item, wrapping
  void ResetSelection() { letGo(); }                       // let go where it is
  void OnSelectingQuit() { quit(); }                       // remove the hovering item
  void OnSelectExit() { letGo(); }                         // after a grab
};
