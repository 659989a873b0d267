#pragma once
// RPG: the rocket launcher. A rocket whose entry collider (an object named "rpgrockettrigger")
// enters the tube's volume (RPGRocketTriggerZone) is loaded: put at rocketEnterTransform and
// held by a slide joint that leaves only the launcher's z axis free, its colliders kept from
// the launcher's. Slid in further than lockDistance (m, along the launcher's -z) it locks on a
// fixed joint; then the trigger of a hand holding the launcher (ZovGrabInteractable) fires it.
// Pulling a loading rocket back out unloads it and gives collisions back.
//
// Unloading is whole: only the loaded rocket's own entry collider leaving the tube unloads
// (another rocket's passing by changes nothing), and a rocket that goes while locked (destroyed,
// or its entry collider gone) takes its weld and the lock with it, so no other rocket can be
// fired from wherever it is and the next one loads afresh.
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/FixedJoint.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <vector>

class RPGRocket;
class RPGRocketTriggerZone;
class VRInput;
class ZovGrabInteractable;

class RPG final : public engine::Component {
  ZOV_COMPONENT(RPG)
 public:
  // Name of the rocket's entry collider object.
  static constexpr const char* kRocketTriggerName = "rpgrockettrigger";

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // Called by the tube's volume.
  void OnTubeEnter(engine::Collider& c);
  void OnTubeExit(engine::Collider& c);

  void OnRocketEnterd();
  void WhileRocketLoaded();
  void OnRocketLocked();
  void WhileRocketLocked();
  void checkInputs();
  void OnRocketFired();
  void ResetAll();
  void OnRocketExited();
  void WhileNotLoaded() {}
  void IgnoreColliders(bool ignore);

  // --- settings ---
  float lockDistance = 0.5f;  // m
  engine::Ref<engine::Transform> rocketEnterTransform;
  engine::Ref<RPGRocketTriggerZone> triggerZone;
  std::vector<engine::Ref<engine::Collider>> ignoreRPGCollider;
  // --- run-time state ---
  bool taken = false;
  bool locked = false;
  bool fire = false;
  engine::Ref<RPGRocket> rocketLoaded;
  engine::Ref<engine::ConfigurableJoint> cJoint;
  engine::Ref<engine::FixedJoint> fJoint;
  engine::Ref<VRInput> vrInput;
  engine::Ref<ZovGrabInteractable> grabInteractable;

 private:
  void destroyJoints();
};
