/*
 * Registers the object menu's operations by name, after the base class's own visit, so that
 * buttons can be wired to them.
 */
#include "sandbox/SpawnSystemObjects.h"

void SpawnSystemObjects::visit(engine::FieldVisitor& v) {
  ObjectSpawnMenu::visit(v);
  v.method("SpawnUtilityByID", this, &SpawnSystemObjects::SpawnUtilityByID);
  v.method("Prev", this, &SpawnSystemObjects::Prev);
  v.method("Next", this, &SpawnSystemObjects::Next);
  v.method("ResetSelection", this, &SpawnSystemObjects::ResetSelection);
  v.method("OnSelectingQuit", this, &SpawnSystemObjects::OnSelectingQuit);
}
