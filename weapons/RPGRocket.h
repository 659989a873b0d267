#pragma once
// RPGRocket: a rocket for the launcher. OnLunch() gives it startVelocity (m/s) along its forward
// axis; from then on each frame pushes it forward with lunchForce (N, for one physics step) and
// turns it along its velocity, and its first contact spawns explosionEffectPrefab (normally a
// ZovExplosion) at its pose and removes it, once. A rocket that was never fired never explodes.
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <vector>

class RPGRocket final : public engine::Component {
  ZOV_COMPONENT(RPGRocket)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onContactBegin(const engine::Contact& contact) override;

  void OnLunch();
  void WhileLunch();
  void OnExplode();

  // --- settings ---
  std::vector<engine::Ref<engine::Collider>> ignoreRocketColliders;
  float startVelocity = 1;  // m/s
  float lunchForce = 100;   // N each frame after launch
  engine::Ref<engine::GameObject> explosionEffectPrefab;
  engine::Ref<engine::GameObject> lunchEffect;  // not read
  // --- run-time state ---
  bool lunched = false;
  bool exploded = false;
  engine::Ref<engine::Rigidbody> rigid;
};
