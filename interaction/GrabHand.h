#pragma once
// GrabHand: one hand's side of holding one grabbable, as that grabbable keeps it. A
// ZovGrabInteractable holds two, indexed by HandSide, and is the only writer: zones and
// connected grabbables change a record through the grabbable's calls (setActiveIKZone,
// setForeignGrip), other components only raise the request flags (forced, forcedExit).
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class PositionTracker;
class ZovIKZone;
class ZovInteractor;

struct GrabHand {
  // Touch.
  int cols = 0;        // this hand's colliders inside the object's trigger volumes
  bool hover = false;  // cols > 0, as last reported by the hover events
  // Requests from other components, read in the next physics step.
  bool forced = false;      // grab with this hand (needs the grabbable's forceGrabIKZone)
  bool forcedExit = false;  // release this hand
  // Holding.
  bool grabbed = false;                            // this hand holds the object
  engine::Ref<ZovIKZone> activeIKZone;             // the zone serving this hand, if any
  engine::Ref<engine::Transform> attach;           // grip point the tracker pulls onto the controller
  engine::Ref<engine::Transform> animationAttach;  // where the avatar's hand is fixed
  bool foreignGrabbed = false;                     // this hand holds a connected object
  engine::Ref<engine::Transform> foreignAttach;    // that object's grip point
  // Who: looked up on first update (and again on a touch while missing).
  engine::Ref<PositionTracker> pt;                 // this hand's tracker, on the grabbable
  engine::Ref<engine::Transform> physical;         // the physical hand
  engine::Ref<engine::Transform> controller;       // the controller object (tracking target)
  engine::Ref<ZovInteractor> interactor;           // the hand's own side of the grab
};
