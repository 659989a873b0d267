#pragma once
// SpringGun: a movement tool. While its grab (XRGrabInteractable) is selected, the trigger of the
// hand whose direct interactor selects it fires a SpringBomb copy 0.25 m ahead along the gun's
// forward axis at ShotVelocity (m/s) plus the player rig's velocity, once per press (re-armed
// below kFireAxis). For InstantTime seconds after a shot the grab follows the hand exactly
// (Instantaneous), otherwise it tracks it by velocity.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "interaction/XRDirectInteractor.h"
#include "interaction/XRGrabInteractable.h"

class VRInput;

class SpringGun final : public engine::Component {
  ZOV_COMPONENT(SpringGun)
 public:
  static constexpr float kFireAxis = 0.1f;
  static constexpr float kMuzzleDistance = 0.25f;  // m ahead of the gun

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  void UpdateController();
  void OnShotFired();

  // --- settings ---
  engine::Ref<engine::GameObject> SpringBombPrefab;
  bool SpringLoading = false;  // not read
  float ShotVelocity = 5;      // m/s
  float InstantTime = 10;      // s
  // --- run-time state ---
  float fTrigger = 0;
  float Counter = 0;  // s left in the instantaneous-follow mode
  bool Trigger = false;
  bool Blocked = false;
  engine::Ref<XRDirectInteractor> RightHand, LeftHand;
  engine::Ref<XRGrabInteractable> grab;
  engine::Ref<engine::GameObject> SpringBomb;  // the last charge fired
  engine::Ref<VRInput> vrInput;
  engine::Ref<engine::Transform> Rig;
};
