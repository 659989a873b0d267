#pragma once
// SimpleGrab: a kinematic grab without physics. While a controller object (tagged "LeftHand" /
// "RightHand") is inside this object's trigger volume and that hand's grip is pressed, the
// object's world position is set to that controller's each frame (rotation unchanged) and
// Selected is set; otherwise Selected is cleared.
//
// Each hand's controller is remembered on its own, from its trigger enter until its exit, and
// the object follows the hand that grips: a left grip follows the left controller even when the
// right one entered later. When both touch and grip, the one that entered last is followed.
// FollowObject is the controller followed in the last frame (null when not selected).
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <array>

class VRInput;

class SimpleGrab final : public engine::Component {
  ZOV_COMPONENT(SimpleGrab)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  // One hand as this object sees it, indexed by HandSide.
  struct Side {
    bool hover = false;                          // its controller object is inside the trigger
    engine::Ref<engine::Transform> controller;   // that controller object, while inside
  };

  // --- run-time state ---
  bool Selected = false;
  std::array<Side, 2> sides;
  bool& HoverL = sides[0].hover;
  bool& HoverR = sides[1].hover;
  engine::Ref<engine::Transform> FollowObject;
  engine::Ref<VRInput> vrInput;             // on the object tagged "PlayerData"
  engine::Ref<engine::Transform> rig;       // the object tagged "Player" (not used further)

 private:
  int lastEntered_ = -1;  // side that entered last
};
