#pragma once
// ZovInteractor: a physical hand's side of a grab. It holds which object the hand holds
// (the grabbable calls hold / letGo on grab and release), where the avatar's hand is fixed
// meanwhile (IKTarget, read by the body rig; set by the grabbable, cleared by it or by the zone
// that served the hand), and whether the hand may start a grab (hot).
//
// Each physics step:
//   1. while taken, the hand's solid colliders are off, so the hand does not fight what it
//      carries; otherwise they are on (every step, so a release brings them back next step);
//   2. gripInput = this side's grip axis from VRInput;
//   3. hot rule: an empty hand squeezed past 0.9 stays hot for 0.1 s, then is not hot until the
//      grip falls back to 0.9 or below. Closing the hand in the air and then pushing it into an
//      object does not pick the object up.
// It never starts or ends a grab itself.
//
// Collider switching is a no-op for a collider already in the wanted state, so the per-step
// cost is a flag test per collider. Before the first collider goes off, the hand body's centre
// of mass and inertia (as computed from all its colliders) are pinned, so switching never
// changes how the hand responds to its tracker.
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "interaction/HandSides.h"
#include "interaction/ZovGrabInteractable.h"
#include "player/HandIKSource.h"
#include "player/VRInput.h"
#include "player/VRRig.h"

#include <vector>

class ZovInteractor final : public HandIKSource {
  ZOV_COMPONENT(ZovInteractor)
 public:
  static constexpr float kHotGrip = 0.9f;        // grip axis above this counts as squeezed
  static constexpr float kHotTime = 0.1f;        // s a squeezed empty hand stays hot

  // gripInput = the left grip axis of vrInput when left, else the right one (0 without input).
  void UpdateInput();

  // This hand's side, from `left` (valid from the first update on).
  HandSide side() const { return sideOf(left); }
  // The hand starts holding g (taken, zovGrab, id); a hand that already holds keeps what it holds.
  void hold(ZovGrabInteractable& g);
  // The hand holds nothing any more: taken false, id -1, zovGrab and IKTarget none.
  void letGo();
  // True when the hand holds an object other than the one with this instance number.
  bool holdsOther(int objectId) const { return taken && id != objectId; }
  // Where the avatar's hand is fixed while holding (none: the hand follows its controller).
  void setIKTarget(engine::Transform* t) { IKTarget = t; }
  void clearIKTarget() { IKTarget.reset(); }
  engine::Transform* ikTarget() const override { return IKTarget.get(); }

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;
  // A hand's touch and hover state of the step is settled before the grabbables decide on it
  // (ZovGrabInteractable::kExecutionOrder), whatever order the host calls them in.
  static constexpr int kExecutionOrder = -20;
  int executionOrder() const override { return kExecutionOrder; }

  // --- fields (settings: rig, colliders, vrInput; the rest is run-time state) ---
  bool taken = false;  // the hand holds an object
  int id = 0;          // instance number of the held object; -1 after every release
  engine::Ref<ZovGrabInteractable> zovGrab;  // the held object
  engine::Ref<engine::Transform> IKTarget;   // where the avatar's hand is fixed while holding
  engine::Ref<VRRig> rig;                    // the avatar's body rig (designer-set)
  std::vector<engine::Ref<engine::Collider>> colliders;  // this hand's solid colliders
  bool left = false;        // set on first update: tagged "LeftHandPhysical"
  bool hot = true;          // the hand may start a grab
  float hotCounter = 0;     // s left before a squeezed, empty hand stops being hot
  engine::Ref<engine::Transform> animatedHand;  // the rig's hand target of this side
  engine::Ref<VRInput> vrInput;                 // default: the one on the parent object
  float gripInput = 0;                          // this side's grip axis of the last step

 private:
  void setCollidersEnabled(bool on);
  void pinMassProperties();
  bool massPinned_ = false;
};
