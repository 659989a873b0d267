#pragma once
// Granade: a hand grenade's fuse. OnTrigger() lights it; from then on each frame adds its frame
// time (scaled) to Counter, and the first frame that starts with Counter >= TimeUntilExplode
// explodes it: ExplosionPrefab (normally a ZovExplosion template) is spawned at the grenade's
// pose and the grenade is destroyed.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

class Granade final : public engine::Component {
  ZOV_COMPONENT(Granade)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;

  // Lights the fuse (bound by designers, e.g. to the pin's grab event list).
  void OnTrigger();
  // Spawns the explosion and removes the grenade.
  void Explode();

  float TimeUntilExplode = 5;  // s of fuse
  float Counter = 0;           // s since the fuse was lit
  bool Triggerd = false;       // fuse lit
  engine::Ref<engine::GameObject> ExplosionPrefab;
};
