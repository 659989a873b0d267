#pragma once
// PhysicalHand: the simulated hand's comfort rules on top of its PositionTracker, which pulls
// the hand body onto its controller object. Each physics step, using the tracker's
// PositionError of its last step:
//   - a lag beyond 0.15 m buzzes this hand's controller with (lag - 0.15) * 2 for 0.1 s, every
//     step while it lasts (the feel of being held back);
//   - a lag beyond maxError snaps the hand onto the controller, but only when the controller is
//     nearer to the head than the hand (the hand was left behind further out, e.g. behind a
//     table edge while the arm comes back); a hand blocked near the body while the controller
//     reaches further out (through a wall) is not snapped, the tracker keeps pushing.
// The snap keeps rotation and velocity and arms both tracker controllers, so the next step
// applies no force.
#include "core/PositionTracker.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "player/VRInput.h"

class PhysicalHand final : public engine::Component {
  ZOV_COMPONENT(PhysicalHand)
 public:
  static constexpr float kHapticLag = 0.15f;        // m; fixed, independent of maxError
  static constexpr float kHapticGain = 2.0f;        // intensity per metre beyond kHapticLag
  static constexpr float kHapticDuration = 0.1f;    // s

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;

  // --- fields ---
  bool left = false;     // selects the controller for haptics
  float maxError = 0.15f;  // m; lag above which the snap rule is tested
  engine::Ref<PositionTracker> pt;  // default: the tracker on this object
  engine::Ref<engine::Transform> cam;  // default: the object tagged "MainCamera"
  engine::Ref<VRInput> vrInput;        // default: the one on the parent object
};
