#pragma once
// ZovKnifePhysics: a stabbing blade. The knife carries a rigid body, solid blade colliders and
// two trigger volumes with ZovKnifeTrigger: the tip and the blade. A body the tip touches is
// remembered (triggerdObjects); when the blade volume then enters that same body, the knife is
// bound to it by a joint that leaves only sliding along the knife's own forward (z) axis, its
// blade colliders stop colliding with the body, and a friction tracker holds it where it went
// in (connectedObjects). A blade that enters a body its tip never touched does nothing.
//
// Friction: the tracker pulls the knife along z towards "FrictionTarget", a marker below the
// body that trails the knife by at most maxDistance (m): within that the knife is held (static
// friction), beyond it the knife slides on and drags the marker. Each physics step the force the
// tracker applied to the knife in that same step (after its strength `multiply`) goes back to
// the body, opposite, at "PenetrationPoint": the pair's momentum is kept. The knife therefore
// runs its physics step after the trackers (executionOrder).
//
// Wounds: a body on layer 10 (character bodies) bleeds where the tip went in; while the knife
// sits more than kWoundDepth from its entry point, the character's CommonNPCTriggers (the nearest
// one above the body) gets OnNPCGotKnife() once per frame.
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "weapons/ZovKnifedObject.h"

#include <vector>

class ZovKnifePhysics final : public engine::Component {
  ZOV_COMPONENT(ZovKnifePhysics)
 public:
  static constexpr int kCharacterBodyLayer = 10;  // bodies that bleed
  static constexpr float kWoundDepth = 0.05f;     // m past the entry point before it wounds
  static constexpr float kBloodLife = 30.0f;      // s of scaled time
  // After every component of order 0, the friction trackers included.
  static constexpr int kExecutionOrder = 100;

  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return kExecutionOrder; }
  void onFirstUpdate() override;
  void onUpdate() override;
  void onPhysicsStep() override;
  void onDestroy() override;

  // Called by the trigger volumes with the body of the collider that entered or left.
  void OnTipEnter(engine::Rigidbody& b);
  void OnKnifeEnter(engine::Rigidbody& b);
  void OnTipExit(engine::Rigidbody& b);
  void OnKnifeExit(engine::Rigidbody& b);

  // The friction force the entry's tracker applied to the knife in the current step (N, world):
  // zero while it applies nothing (inactive, position not tracked, non-finite read-back).
  static engine::Vec3 appliedFrictionForce(const ZovKnifedObject& entry);

  // --- settings ---
  float maxDistance = 0.1f;           // m the friction target may lag behind the knife
  float frictionProportional = 10;    // friction tracker position gain
  float frictionDerivative = 10;      // friction tracker damping gain
  int layerMask = 0;                  // layers the knife can penetrate
  engine::Ref<engine::GameObject> bloodPrefab;  // spawned at the tip in character bodies
  engine::Ref<engine::Transform> tip;
  std::vector<engine::Ref<engine::Collider>> bladeColliders;
  // --- run-time state ---
  std::vector<ZovKnifedObject> triggerdObjects;   // touched by the tip, blade not in yet
  std::vector<ZovKnifedObject> connectedObjects;  // stuck in
  engine::Ref<engine::Rigidbody> body;

 private:
  void bleed(engine::GameObject& mainObject);
};
