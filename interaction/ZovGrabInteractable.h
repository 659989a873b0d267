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
#include "interaction/ZovHand.h"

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

  // 0 left, 1 right, -1 neither: the side of a hand collider, from the tag of its object
  // ("LeftHandPhysical" / "RightHandPhysical"), else of the object carrying its body (hand
  // colliders may sit on child objects of the hand).
  static int handSideOf(const engine::Collider& c);

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onPhysicsStep() override;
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

  // --- fields, in declaration order ---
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
  std::vector<engine::Ref<ZovIKZone>> ikZones;    // found on first update (this object, children)
  std::vector<engine::Ref<ZovGrabInteractable>> connectGrabInteractables;
  std::vector<engine::Ref<engine::Collider>> ignoreColliders;  // for other components
  bool leftHandHover = false, rightHandHover = false;
  int leftHandCols = 0, rightHandCols = 0;  // hand colliders inside the trigger volumes
  engine::Ref<VRInput> vrInput;             // the one on the object tagged "Player"
  bool forcedLeft = false, forcedRight = false;  // grab request for the next step
  bool leftGrabbed = false, rightGrabbed = false;
  bool foreignLeftGrabbed = false, foreignRightGrabbed = false;  // hand holds a connected object
  engine::Ref<engine::Transform> foreignRightAttach, foreignLeftAttach;
  engine::Ref<ZovIKZone> activeIKZoneLeft, activeIKZoneRight;  // written by the zones
  engine::Ref<engine::Transform> leftAnimationAttach, rightAnimationAttach;
  engine::Ref<engine::Transform> rightAttach, leftAttach;
  engine::Ref<PositionTracker> ptLeft, ptRight, ptBoth;  // added on first update
  engine::Ref<engine::Transform> leftHandPhysical, rightHandPhysical;
  engine::Ref<engine::Transform> leftHand, rightHand;  // controller objects (tracking targets)
  engine::Ref<ZovInteractor> zovInterLeft, zovInterRight;
  engine::Ref<engine::Transform> twoHandAxis, ignoreTransformAxis;
  bool lastIsSelected = false;
  bool isSelected = false;               // held by at least one hand
  bool isSelectedWithBothHands = false;  // never set here
  bool isTaken = false;                  // held and not twoHandGrab: the other hand cannot grab
  bool forcedExitRight = false, forcedExitLeft = false;  // release request for this step
  engine::Ref<engine::Rigidbody> rigid;
  engine::Ref<engine::Transform> rig;  // object tagged "Player"
  float justGrabbedCounter = 0;        // s since the object became held; 0 while not held
  // Flags, lists and records no step of this component reads (other components set some).
  bool trackPosition = true;
  bool onlyMoveWhenGrabbed = false;
  bool ignoreGrabbedEntrys = false;
  bool useToClimbObject = false;
  bool ikZoneInUse = false;
  engine::EventList OnFirstSelectEnter, OnLastSelectExit;
  ZovHand zovRightHand, zovLeftHand;

 private:
  void lookUpRig();
  void handStep(bool left);
  void grab(bool left);
  void release(bool left);
  void clearTwoHandAxes();
  void pulse(bool left, float amplitude);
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
