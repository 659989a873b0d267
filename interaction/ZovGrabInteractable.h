#pragma once
// ZovGrabInteractable: makes a rigid body holdable by the player's physical hands.
//
// It counts the hand colliders inside its trigger volumes (hover), decides once per physics
// step whether a hand grabs or lets go, and on a grab creates two child points on itself: a grip
// point ("leftAttach" / "RightAttach") that the object's own hand tracker (ptLeft / ptRight)
// pulls onto the controller with force and torque, so a held object still collides and lags
// when heavy or blocked; and an animation point ("leftAnimationAttach" /
// "rightAnimationAttach") where the avatar's visible hand is fixed through the interactor's
// IKTarget. While held, WhileGrabbed floors the inertia, turns a fixed object into climbing,
// buzzes the controller in proportion to the lag, splits rotation between two hands about the
// grip-to-grip line ("ignoreTransformAxis" / "twoHandAxis") and forces a release when the object
// is left more than maxError behind.
//
// Who holds what: per hand, one GrabHand record (touch, requests, held flag, grip and
// animation points, the zone serving that hand, the hand's tracker, interactor and controller),
// indexed by HandSide; this component is the only writer. It tells the others by calling them:
// the hand's ZovInteractor (hold / letGo / setIKTarget), the zones (OnSelectEnter /
// OnSelectExit), connected grabbables (setForeignGrip); a zone answers through
// setActiveIKZone. The fields named leftGrabbed, ptLeft, ... are those records' members under the names scene
// dumps, the inspector and the other components know them by.
//
// Step order (one physics step, before the trackers, which this component adds after itself):
// selection edge (OnSelectEnter the step after a grab, OnExit the step after the last release),
// WhileGrabbed when selected, then the left and the right hand checks. Other components'
// requests (forcedLeft, forcedExitRight, ...) are plain flags read in the next step.
//
// Units: metres, newtons, seconds, kg m^2.
#include "core/PDTuning.h"
#include "engine/math/Vec3.h"
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "interaction/GrabHand.h"
#include "interaction/HandSides.h"
#include "interaction/ZovHand.h"

#include <array>
#include <vector>

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine
class PositionTracker;
class VRInput;
class ZovIKZone;
class ZovInteractor;

class ZovGrabInteractable final : public engine::Component {
  ZOV_COMPONENT(ZovGrabInteractable)
 public:
  // Lag above which the controller buzzes (m), the grab pulse (0..1) and pulse length (s).
  static constexpr float kHapticLag = 0.15f;
  static constexpr float kGrabPulseAmplitude = 0.2f;
  static constexpr float kPulseDuration = 0.1f;
  // Smallest principal moment a held body keeps, so the rotation tracker cannot spin it (kg m^2).
  static constexpr float kInertiaFloor = 0.3f;
  // Seconds of holding before the maxError release is armed.
  static constexpr float kForcedReleaseDelay = 1.0f;
  // Fastest the climbing push drives the rig along the push (m/s), a quick pull on a bar; see
  // core/SpeedBoundedForce.h.
  static constexpr float kMaxClimbSpeed = 3.0f;

  // 0 left, 1 right, -1 neither: the side of a hand collider, from the tag of its object
  // ("LeftHandPhysical" / "RightHandPhysical"), else of the object carrying its body (hand
  // colliders may sit on child objects of the hand).
  static int handSideOf(const engine::Collider& c);

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;
  // Grab and release are decided, and the object's trackers switched and aimed, before any
  // tracker of the step pushes (trackers keep the default order 0): a release decided after
  // the object's tracker had pushed gave the thrown object one more step of pull, which
  // depended on the order the host happened to call them in (the demo's throw flew 0.95 m or
  // 1.92 m). Runs after the input readers (VRInput, XRPoseDriver) and the hands' interactors.
  static constexpr int kExecutionOrder = -10;
  int executionOrder() const override { return kExecutionOrder; }
  void onDisable() override;
  void onDestroy() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  // --- operations (the argument-less ones are designer-callable, listed in visit) ---
  void OnSelect();                        // raise OnSelectEnter
  void SetTwoHandGrabbed(bool twoHands);  // set twoHandGrab
  void WhileNotGrabbed();                 // justGrabbedCounter = 0
  // enterd: OnSelectEnter(left, forced) on every zone of ikZones in order; else OnSelectExit(left).
  void CallIKZones(bool enterd, bool left, bool forced);
  void OnLeftHandGrabbed();  // grab procedure of one hand (the caller sets the tracker Active)
  void OnRightHandGrabbed();
  void OnLeftHandExit();  // release procedure of one hand
  void OnRightHandExit();
  void WhileGrabbed();  // the held step
  void OnExit();        // selection end: OnSelectExit, centre of mass and inertia restored

  // --- per-hand record ---
  GrabHand& hand(HandSide s) { return hands[sideIndex(s)]; }
  const GrabHand& hand(HandSide s) const { return hands[sideIndex(s)]; }
  bool holds(HandSide s) const { return hand(s).grabbed; }
  // Called by a zone that starts or stops serving a hand of this object.
  void setActiveIKZone(HandSide s, ZovIKZone* zone) { hand(s).activeIKZone = zone; }
  void markIKZoneInUse() { ikZoneInUse = true; }
  // Asks for a grab with hand s in the next physics step (forcedLeft / forcedRight); it happens
  // only with a forceGrabIKZone, and stays pending until then.
  void requestForcedGrab(HandSide s) { hand(s).forced = true; }
  // Called by a connected grabbable when that hand grips it (grip point) or lets go (null).
  void setForeignGrip(HandSide s, engine::Transform* grip);

  // --- settings, in declaration order ---
  bool twoHandGrab = false;        // may be held by both hands at once
  bool trackRotation = true;       // copied into TrackRotation of both hand trackers every step
  bool forceGrabbable = true;      // distance grab may take it
  bool climbable = false;          // holding pushes the player instead
  float climbableFactor = 1;       // climbing force scale
  bool resetCenterOfMass = false;  // while held, the centre of mass sits at the controller(s)
  float minRetractionForce = 100;  // N; tracker force at or below this * factor does not climb
  float maxError = 1;              // m; grip-point lag that forces a release after 1 s of holding
  engine::Vec3 tensor;             // kg m^2; inertia while held (zero: floor the body's own)
  PDTuning tuning;                 // the four gains given to a hand tracker on every grab
  engine::EventList OnHoverEnter, OnHoverExit;    // a hand starts / stops touching
  engine::EventList OnSelectEnter, OnSelectExit;  // first hand holds / no hand holds any more
  engine::Ref<ZovIKZone> forceGrabIKZone;         // zone for forced grabs; they need it
  std::vector<engine::Ref<ZovGrabInteractable>> connectGrabInteractables;
  std::vector<engine::Ref<engine::Collider>> ignoreColliders;  // for other components

  // --- run-time state ---
  std::vector<engine::Ref<ZovIKZone>> ikZones;  // found on first update (this object, children)
  // Who holds what, per hand (indexed by HandSide). The names below are the same fields under
  // the names other components, scene dumps and the inspector know them by.
  std::array<GrabHand, 2> hands;
  bool& leftHandHover = hands[0].hover;
  bool& rightHandHover = hands[1].hover;
  int& leftHandCols = hands[0].cols;
  int& rightHandCols = hands[1].cols;
  bool& forcedLeft = hands[0].forced;  // grab request for the next step
  bool& forcedRight = hands[1].forced;
  bool& leftGrabbed = hands[0].grabbed;
  bool& rightGrabbed = hands[1].grabbed;
  bool& foreignLeftGrabbed = hands[0].foreignGrabbed;  // hand holds a connected object
  bool& foreignRightGrabbed = hands[1].foreignGrabbed;
  engine::Ref<engine::Transform>& foreignLeftAttach = hands[0].foreignAttach;
  engine::Ref<engine::Transform>& foreignRightAttach = hands[1].foreignAttach;
  engine::Ref<ZovIKZone>& activeIKZoneLeft = hands[0].activeIKZone;  // set by the zones
  engine::Ref<ZovIKZone>& activeIKZoneRight = hands[1].activeIKZone;
  engine::Ref<engine::Transform>& leftAnimationAttach = hands[0].animationAttach;
  engine::Ref<engine::Transform>& rightAnimationAttach = hands[1].animationAttach;
  engine::Ref<engine::Transform>& leftAttach = hands[0].attach;
  engine::Ref<engine::Transform>& rightAttach = hands[1].attach;
  engine::Ref<PositionTracker>& ptLeft = hands[0].pt;  // added on first update
  engine::Ref<PositionTracker>& ptRight = hands[1].pt;
  engine::Ref<engine::Transform>& leftHandPhysical = hands[0].physical;
  engine::Ref<engine::Transform>& rightHandPhysical = hands[1].physical;
  engine::Ref<engine::Transform>& leftHand = hands[0].controller;  // tracking targets
  engine::Ref<engine::Transform>& rightHand = hands[1].controller;
  engine::Ref<ZovInteractor>& zovInterLeft = hands[0].interactor;
  engine::Ref<ZovInteractor>& zovInterRight = hands[1].interactor;
  bool& forcedExitLeft = hands[0].forcedExit;  // release request for this step
  bool& forcedExitRight = hands[1].forcedExit;
  engine::Ref<VRInput> vrInput;  // the one on the object tagged "Player"
  engine::Ref<PositionTracker> ptBoth;  // two-hand tracker, added on first update
  engine::Ref<engine::Transform> twoHandAxis, ignoreTransformAxis;
  bool lastIsSelected = false;
  bool isSelected = false;               // held by at least one hand
  bool isSelectedWithBothHands = false;  // never set here
  bool isTaken = false;                  // held and not twoHandGrab: the other hand cannot grab
  engine::Ref<engine::Rigidbody> rigid;
  engine::Ref<engine::Transform> rig;  // object tagged "Player"
  float justGrabbedCounter = 0;        // s since the object became held; 0 while not held
  // Flags, lists and records no step of this component reads (other components set some).
  bool trackPosition = true;
  bool onlyMoveWhenGrabbed = false;
  bool ignoreGrabbedEntrys = false;
  bool useToClimbObject = false;
  bool ikZoneInUse = false;  // a zone on this object has started
  engine::EventList OnFirstSelectEnter, OnLastSelectExit;
  ZovHand zovRightHand, zovLeftHand;

 private:
  void lookUpRig();
  void handStep(HandSide s);
  void grab(HandSide s);
  void release(HandSide s);
  void updateHover(GrabHand& h, bool entered);
  void clearTwoHandAxes();
  void pulse(HandSide s, float amplitude);
  bool alignsWithController() const;
  engine::Transform* makeChild(const char* name);
  void destroyChild(engine::Ref<engine::Transform>& t);
  engine::Rigidbody* rigBody();

  engine::Ref<engine::Rigidbody> rigBody_;  // the rigid body on `rig`, cached

  // The body's mass properties when the object became selected. Selection end restores them:
  // automatic ones by the host's reset, designer-set ones by value (a reset would lose them).
  struct MassProperties {
    bool valid = false;
    bool automaticCenterOfMass = true;
    bool automaticInertiaTensor = true;
    engine::Vec3 centerOfMass;
    engine::Vec3 inertiaTensor;
  };
  MassProperties beforeGrab_;
};
