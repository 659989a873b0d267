#pragma once
// ZovForceGrab: a pointer that turns pointing into a real grab. Each frame it casts a ray along
// its object's forward axis; a distance-grabbable object (forceGrabbable) found on the hit
// object or one of its parents is remembered, and in a later frame in which the ray still hits
// that same object while this hand's grip is pressed, the grabbable is asked to grab with this
// hand (forcedLeft / forcedRight). The grabbable then pulls itself into the hand in its next
// physics step, in the pose of its forceGrabIKZone; without that zone the request stays pending
// in the grabbable and nothing is pulled.
//
// A request is never written while this hand holds another object: the grabbable would keep it
// pending and grab the moment the hand let go of the other one. Nor for an object already held
// or one whose forceGrabbable is off.
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "interaction/HandSides.h"

class VRInput;
class ZovGrabInteractable;
class ZovInteractor;

class ZovForceGrab final : public engine::Component {
  ZOV_COMPONENT(ZovForceGrab)
 public:
  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // This hand's grip flag: GrabPressedR for RightHand, else GrabPressedL (false without input).
  bool UpdateInput() const;

  // The distance-grabbable object the ray hits now: on the hit object or the nearest parent
  // whose grabbable has forceGrabbable set; null on a miss or when none is.
  ZovGrabInteractable* pointedAt();

  // --- settings ---
  HandSide hand = HandSide::LeftHand;  // whose grip triggers and which hand grabs
  float maxDistance = 2.0f;            // m; ray length
  int layerMask = -1;                  // layers the ray hits

  // --- run-time state ---
  engine::Ref<ZovGrabInteractable> zovGrab;  // candidate remembered between frames
  engine::Ref<VRInput> vrInput;              // on the object tagged "Player"
  engine::Ref<ZovInteractor> zovInteractor;  // the physical hand of `hand`
};
