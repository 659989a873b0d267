#pragma once
// GrabPositionVisible: a marker (mesh renderer) on a child of a grabbable that fades in where
// the object can be grabbed when a controller comes near. Per frame: hidden while the parent's
// XRGrabInteractable is selected; otherwise shown, Alpha rises by FadeSpeed per second while the
// left or right controller object is closer than Radius and falls when neither is, kept within
// [0, MaxAlpha], and written into the alpha of the marker's colour (red, green and blue kept).
// A marker that has no parent or no grandparent any more destroys itself.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

#include <array>

namespace engine {
class MeshRenderer;
}
class XRGrabInteractable;

class GrabPositionVisible final : public engine::Component {
  ZOV_COMPONENT(GrabPositionVisible)
 public:
  void visit(engine::FieldVisitor& v) override;
  std::string checkFields() const override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // --- settings ---
  float Radius = 0.33f;    // m
  float FadeSpeed = 1.0f;  // alpha per second
  float MaxAlpha = 0.5f;
  std::array<engine::Ref<engine::Transform>, 2> hands;  // controller objects, by HandSide
  engine::Ref<engine::Transform>& LeftHand = hands[0];  // default: tagged "LeftHand"
  engine::Ref<engine::Transform>& RightHand = hands[1];  // default: tagged "RightHand"
  engine::Ref<engine::MeshRenderer> meshRenderer;       // default: the one on this object
  // --- run-time state ---
  engine::Ref<XRGrabInteractable> grab;  // on the parent object, found on first update
  float Alpha = 0;
};
