#pragma once
// HandPrecense: shows an animated hand model on a controller and drives its animator's "Trigger"
// and "Grip" floats straight from that controller, every frame. It is independent of VRInput.
//
// Lifecycle: the first enable only clears WakeUp and the first update spawns the model; every
// later enable spawns a fresh copy and looks the controller up again; disabling destroys the
// copy. A controller that is not found shows the model with both floats at 0 until the next
// enable.
#include "engine/animation/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/xr/XRDevice.h"
#include "player/ControllerDevice.h"

class HandPrecense final : public engine::Component {
  ZOV_COMPONENT(HandPrecense)
 public:
  // Spawns a copy of handModelPrefab under this object (replacing a copy still shown), takes
  // its animator and the controller at Node.
  void TryInitialize();

  void visit(engine::FieldVisitor& v) override;
  void onEnable() override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onDisable() override;

  // --- fields ---
  engine::Ref<engine::GameObject> handModelPrefab;  // object template of the hand model
  engine::XRHand Node = engine::XRHand::Left;       // which controller
  ControllerDevice targetDevice;                     // not valid until found
  engine::Ref<engine::GameObject> spawnedHandModel;  // the copy currently shown
  engine::Ref<engine::Animator> handAnimator;        // default: the spawned model's animator
  bool WakeUp = true;                                // true until the first enable has passed
};
