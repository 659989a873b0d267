#pragma once
// PlasmaBomb: a thrown charge with its own blast. It goes off on the first frame after a contact
// with an object on layerMask, or when its fuse (timeUntilExplode, counted down in frame time
// from creation) runs out: it spawns effectPrefab, pushes every body its trigger volume holds
// (kinematic ones too) by the blast rule of ExplosionBlast.h and destroys itself. Its flame
// effect is turned along its flight.
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <vector>

class PlasmaBomb final : public engine::Component {
  ZOV_COMPONENT(PlasmaBomb)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onUpdate() override;
  void onContactBegin(const engine::Contact& contact) override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  // --- settings ---
  float timeUntilExplode = 2;      // s
  float detornationRadius = 2;     // m
  float detornationStrength = 10;  // N at the centre, for one physics step
  int layerMask = 0;
  engine::Ref<engine::GameObject> effectPrefab;
  engine::Ref<engine::Transform> flameEffect;
  // --- run-time state ---
  std::vector<engine::Ref<engine::Rigidbody>> objectsInRange;
  bool triggerd = false;  // a contact with a masked layer happened
};
