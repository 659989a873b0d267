#pragma once
// ZovIKZone: a region on a child of a grabbable where a hand grips in an authored pose. When a
// hand grabs while touching the zone, the zone becomes the grabbable's active zone for that
// hand, and the grabbable places its grip point so that the avatar's hand lies on the zone's
// hand root (leftIKHandRoot / rightIKHandRoot).
//
// This build carries the selection logic: which hand the zone serves, the hover counts, the
// loss of its grabbable, and the avatar rig whose attach offsets place the grip point. The
// finger pose hand-off (HandAnimation, HandRef) is not wired yet, and animationRig is
// designer-set (no BodyRef lookup yet); without it the hand roots are used with no offset.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class ZovGrabInteractable;
class ZovInteractor;
class VRRig;

class ZovIKZone final : public engine::Component {
  ZOV_COMPONENT(ZovIKZone)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  // Offer the zone to a hand that has just grabbed: the left hand when (left and forced) or the
  // grabbable's left hand holds, touches this zone and the zone is free; else the right hand on
  // the mirrored terms; else nothing.
  void OnSelectEnter(bool left, bool forced);
  // Release the zone from that hand (no-op when it does not serve it).
  void OnSelectExit(bool left);

  // The posed hand root of a side (the pose the avatar's hand must take), or null.
  engine::Transform* handRoot(bool left) const { return (left ? leftIKHandRoot : rightIKHandRoot).get(); }
  // The avatar rig's hand attach transform of that side (its local pose is the controller-to-
  // hand offset), or null without a rig.
  engine::Transform* avatarAttach(bool left) const;

  // --- fields ---
  engine::Ref<ZovInteractor> leftHand, rightHand;  // tagged "LeftHandPhysical"/"RightHandPhysical"
  engine::Ref<ZovGrabInteractable> interactable;   // the one on the parent object
  engine::Ref<VRRig> animationRig;                  // the avatar rig (designer-set)
  int colsL = 0, colsR = 0;                         // hand colliders inside the zone
  bool hoverLeft = false, hoverRight = false;
  bool selectedRight = false, selectedLeft = false;
  bool isSelected = false;   // serves either hand (refreshed per frame)
  bool ikZoneTaken = false;  // serves a hand; at most one at a time
  engine::Ref<engine::Transform> leftIKHandRoot, rightIKHandRoot;  // posed hand roots
  bool lostZovGrab = false;
};
