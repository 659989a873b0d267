#pragma once
// ZovIKZone: a region on a child of a grabbable where a hand grips in an authored pose. When a
// hand grabs while touching the zone, the zone becomes the grabbable's active zone for that
// hand, and the grabbable places its grip point so that the avatar's hand lies on the zone's
// hand root (leftIKHandRoot / rightIKHandRoot).
//
// While the zone serves a hand it is also that hand's finger source: the avatar's fingers
// (HandAnimation) blend to the finger rotations of the zone's posed hand model, read through
// leftHandSource / rightHandSource (HandRefs into `animator`, built on first update, whose
// `hand` is the side's posed hand root). A zone without `animator` has no hand references and
// hands no finger pose over; it still serves the grip.
//
// handAnimation and animationRig are designer-set or, when unset, taken from the BodyRef on the
// object tagged "Player" (handAnimation falls back to the HandAnimation on or below that object
// when it has no BodyRef). Without a rig the hand roots are used with no attach offset.
//
// Whoever holds the grabbable tells its zones: the grabbable calls OnSelectEnter with the hand
// that has just grabbed and OnSelectExit when a hand lets go, and also when it is disabled or
// destroyed while held; a zone whose grabbable is gone releases itself once from its own frame.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "interaction/HandSides.h"
#include "player/HandRef.h"

#include <array>

class ZovGrabInteractable;
class ZovInteractor;
class VRRig;
class HandAnimation;
namespace engine {
class Animator;
}

class ZovIKZone final : public engine::Component {
  ZOV_COMPONENT(ZovIKZone)
 public:
  // One hand as the zone sees it, indexed by HandSide.
  struct Side {
    engine::Ref<ZovInteractor> hand;            // the hand's interactor (found by tag)
    int cols = 0;                               // this hand's colliders inside the zone
    bool hover = false;                         // cols > 0
    bool selected = false;                      // the zone serves this hand
    engine::Ref<engine::Transform> ikHandRoot;  // posed hand root: the pose the avatar's hand takes
    HandRef source;                             // fingers of the posed hand (read only)
  };

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
  void onDestroy() override;

  // Offer the zone to the hand that has just grabbed (left: the left hand). Forced: served
  // regardless of touch. Otherwise served when that hand holds the grabbable, touches this
  // zone and the zone is free; else nothing.
  void OnSelectEnter(bool left, bool forced);
  // Release the zone from that hand (no-op when it does not serve it).
  void OnSelectExit(bool left);

  // The posed hand root of a side (the pose the avatar's hand must take), or null.
  engine::Transform* handRoot(HandSide s) const { return sides[sideIndex(s)].ikHandRoot.get(); }
  // The avatar rig's hand attach transform of that side (its local pose is the controller-to-
  // hand offset), or null without a rig.
  engine::Transform* avatarAttach(HandSide s) const;

  // --- settings ---
  engine::Ref<ZovGrabInteractable> interactable;  // default: the one on the parent object
  engine::Ref<VRRig> animationRig;                 // the avatar rig (designer-set)
  engine::Ref<HandAnimation> handAnimation;        // the avatar's finger animation
  engine::Ref<engine::Animator> animator;          // animator of the zone's posed hand model
  // --- per-hand records: run-time state, except the posed hand roots (designer-set) ---
  std::array<Side, 2> sides;
  engine::Ref<ZovInteractor>& leftHand = sides[0].hand;  // tagged "LeftHandPhysical"
  engine::Ref<ZovInteractor>& rightHand = sides[1].hand;  // tagged "RightHandPhysical"
  int& colsL = sides[0].cols;
  int& colsR = sides[1].cols;
  bool& hoverLeft = sides[0].hover;
  bool& hoverRight = sides[1].hover;
  bool& selectedLeft = sides[0].selected;
  bool& selectedRight = sides[1].selected;
  bool isSelected = false;   // serves either hand (refreshed per frame)
  bool ikZoneTaken = false;  // serves a hand; at most one at a time
  engine::Ref<engine::Transform>& leftIKHandRoot = sides[0].ikHandRoot;
  engine::Ref<engine::Transform>& rightIKHandRoot = sides[1].ikHandRoot;
  HandRef& leftHandSource = sides[0].source;
  HandRef& rightHandSource = sides[1].source;
  bool lostZovGrab = false;

 private:
  void countHand(engine::Collider& other, int delta);
  void serve(HandSide s, ZovGrabInteractable& g);
};
