#include "weapons/DestroyOnNotPlaying.h"

#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

void DestroyOnNotPlaying::visit(engine::FieldVisitor& v) {
  v.state("source", source);
  v.state("destroyRequested", destroyRequested);
}

void DestroyOnNotPlaying::onFirstUpdate() { source = gameObject().getComponent<engine::AudioSource>(); }

void DestroyOnNotPlaying::onUpdate() {
  // The first request decides the moment; asking again each frame would change nothing.
  if (destroyRequested) return;
  engine::AudioSource* s = source.get();
  if (s && s->isPlaying()) return;
  destroyRequested = true;
  world().destroy(&gameObject(), kLinger);
}
