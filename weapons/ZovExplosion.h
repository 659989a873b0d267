#pragma once
// ZovExplosion: a short-lived blast. Its object carries a trigger volume (normally a sphere the
// size of the blast); during the physics step after it appears the volume collects the bodies
// it overlaps (each once; a collider without a body of its own counts for the nearest ancestor
// with one; kinematic bodies are left out). Its first frame only marks the list filled; on its
// second frame it spawns effectPrefab, pushes every collected body that still exists by the
// blast rule of ExplosionBlast.h and destroys its own object.
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <vector>

class ZovExplosion final : public engine::Component {
  ZOV_COMPONENT(ZovExplosion)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  // --- settings ---
  float detornationRadius = 2;     // m
  float detornationStrength = 10;  // N at the centre, for one physics step
  int layerMask = 0;
  engine::Ref<engine::GameObject> effectPrefab;
  // --- run-time state ---
  std::vector<engine::Ref<engine::Rigidbody>> objectsInRange;
  bool filled = false;
  engine::Ref<engine::GameObject> spawnedEffect;
};
