#pragma once
// XRDirectInteractor: a hand of the ready-made grab (see XRGrabInteractable), on a controller
// object with a trigger volume. It counts the XRGrabInteractables whose colliders are inside its
// trigger; per physics step, when the grip of its hand (VRInput on the object tagged "Player",
// GrabPressedL / GrabPressedR) is pressed and it selects nothing, it selects the touched one
// nearest to its attach point (ties: the first touched); when the grip opens it lets go.
// Holding continues while the grip stays pressed, touching or not.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "game/GameEnums.h"

#include <vector>

class VRInput;
class XRGrabInteractable;

class XRDirectInteractor final : public engine::Component {
  ZOV_COMPONENT(XRDirectInteractor)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;
  void onDisable() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  // The "is selecting" query: this interactor holds that object.
  bool isSelecting(const XRGrabInteractable& g) const;
  bool isSelectActive() const { return static_cast<bool>(selected); }
  // Where a selected object is carried: attachTransform, else this object.
  engine::Transform& attachPoint() const;
  // Called by an interactable that stops being selected by this interactor.
  void dropSelection(const XRGrabInteractable& g);

  // --- settings ---
  HandSide handedness = HandSide::LeftHand;
  engine::Ref<engine::Transform> attachTransform;
  // --- run-time state ---
  engine::Ref<VRInput> vrInput;
  engine::Ref<XRGrabInteractable> selected;
  struct Touch {
    engine::Ref<XRGrabInteractable> target;
    int cols = 0;  // its colliders inside the trigger
  };
  std::vector<Touch> touching;

 private:
  void count(engine::Collider& other, int delta);
};
