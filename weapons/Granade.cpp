/*
 * Runs a lit fuse and swaps the grenade for its explosion. OnTrigger only sets the flag that
 * onUpdate acts on, and lighting it again does not restart Counter. Explode can also be called
 * directly, which skips the fuse.
 */
#include "weapons/Granade.h"

#include "engine/assets/Instantiate.h"
#include "engine/runtime/World.h"

void Granade::visit(engine::FieldVisitor& v) {
  v.field("TimeUntilExplode", TimeUntilExplode);
  v.state("Counter", Counter);
  v.state("Triggerd", Triggerd);
  v.field("ExplosionPrefab", ExplosionPrefab);
  v.method("OnTrigger", this, &Granade::OnTrigger);
  v.method("Explode", this, &Granade::Explode);
}

void Granade::OnTrigger() { Triggerd = true; }

void Granade::Explode() {
  if (gameObject().isPendingDestroy()) return;  // one explosion per grenade
  if (engine::GameObject* prefab = ExplosionPrefab.get())
    engine::instantiate(*prefab, transform().position(), transform().rotation());
  // Reached without a prefab too, so the grenade goes either way.
  world().destroy(&gameObject());
}

void Granade::onUpdate() {
  if (!Triggerd) return;
  // Tested before this frame's time is added: with 0.5 s frames, a 5 s fuse reaches 5 in frame ten
  // and explodes in frame eleven.
  if (TimeUntilExplode <= Counter) {
    Explode();
    Counter = TimeUntilExplode;
  }
  Counter += world().time().deltaTime();
}
