#pragma once
// CrossBow: while its grab (XRGrabInteractable) is selected, the right controller's trigger axis
// fires it: one ArrowPrefab copy at the crossbow's position, looking along its forward axis, per
// press (axis above kFireAxis); it re-arms when the axis falls below kFireAxis. The right
// controller is read whichever hand holds it.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "interaction/XRGrabInteractable.h"
#include "player/ControllerDevice.h"

class CrossBow final : public engine::Component {
  ZOV_COMPONENT(CrossBow)
 public:
  static constexpr float kFireAxis = 0.1f;

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  void UpdateController();

  bool Trigger = false;  // fire request
  engine::Ref<engine::GameObject> ArrowPrefab;
  engine::Ref<XRGrabInteractable> grab;  // on the same object, found on first update
  ControllerDevice device;               // the right controller
  float fTrigger = 0;                    // trigger axis, 0..1
  bool Blocked = false;                  // fired; waits for the axis to fall below kFireAxis
};
