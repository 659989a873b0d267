/*
 * Registers the utility menu's operations by name, each bound to a one-line forward to
 * ObjectSpawnMenu's spawnByID, step, letGo or quit.
 */
#include "sandbox/SpawnSystemUtility.h"

void SpawnSystemUtility::visit(engine::FieldVisitor& v) {
  ObjectSpawnMenu::visit(v);
  v.method("spawnUtilityByID", this, &SpawnSystemUtility::spawnUtilityByID);
  v.method("prev", this, &SpawnSystemUtility::prev);
  v.method("next", this, &SpawnSystemUtility::next);
  v.method("resetSelection", this, &SpawnSystemUtility::resetSelection);
  v.method("OnSelectingQuit", this, &SpawnSystemUtility::OnSelectingQuit);
  v.method("OnSelectExit", this, &SpawnSystemUtility::OnSelectExit);
}
