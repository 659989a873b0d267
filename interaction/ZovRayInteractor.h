#pragma once
// ZovRayInteractor: distance manipulation from a controller object (the one tagged "LeftHand" or
// "RightHand"). While the hand is empty it casts a ray along the controller's forward axis and
// draws a curved line to the first distance-grabbable object (forceGrabbable) it finds beyond
// minDistance. While the grip is held the object floats: gravity off, a PositionTracker added
// to it pulls it onto "targetPosition", a child of this controller placed at the object's pose
// when the grip closed, so the object keeps its offset and orientation to the controller and
// follows its moves and turns. The trigger reels "targetPosition" in towards the controller.
// The object is never grabbed in the hand's sense (not selected); `rigid` names the floating
// body for the physics settings page.
//
// Per frame (frame time, so slow motion slows the reel-in with the game):
//   1. the hand holds something: end any manipulation, hide the line, stop;
//   2. CheckInput;
//   3. not manipulating: cast, find the grabbable (walking up the hit object's parents past
//      ones that are not forceGrabbable), hide the line when nothing is found;
//   4. draw the line to the hit point (fixed on the object while manipulating);
//   5. grip released: end; grip pressed and found: start once, then WhileSelected every frame.
//
// Life of a manipulation: OnSelected creates the helpers ("targetPosition", "hitPointTransform",
// the tracker, the crosshair) and switches gravity off; OnExited restores gravity when the body
// had it, gives the body back its own inertia and destroys every helper. A manipulated object
// that is destroyed ends the manipulation in the next frame.
//
// Units: metres, seconds; pullSpeed is a fraction of the remaining distance per second.
#include "core/PDTuning.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "interaction/HandSides.h"

namespace engine {
class AudioSource;
class GameObject;
class LineRenderer;
class Rigidbody;
}  // namespace engine
class PositionTracker;
class VRInput;
class ZovGrabInteractable;
class ZovInteractor;

class ZovRayInteractor final : public engine::Component {
  ZOV_COMPONENT(ZovRayInteractor)
 public:
  // Inertia of a floating body, per principal axis (kg m^2): light enough that the tracker's
  // torque turns it with the controller, the same for every body.
  static constexpr float kFloatingTensor = 0.1f;
  // Points of the drawn curve a scene may ask for.
  static constexpr int kMaxLinePoints = 1000;

  void visit(engine::FieldVisitor& v) override;
  std::string checkFields() const override;
  void onFirstUpdate() override;
  void onUpdate() override;
  void onDisable() override;

  // gripTrigger / pullTrigger = this side's GrabPressed / TriggerPressed (false without input).
  void CheckInput();
  void OnSelected();     // start a manipulation of zovGrab at hitPoint
  void OnExited();       // end it: gravity and inertia restored, helpers destroyed
  void WhileSelected();  // per frame while manipulating: reel-in and crosshair
  void OnHoverEnter() {}
  void OnHoverExit() {}

  // The line: lineRenderCount points from this object along the curve to target.
  void DrawLineToTarget(const engine::Vec3& target);
  void ResetLineRenderer();  // point count 0 (line hidden)
  // Point i of count on the quadratic Bezier curve from origin to target whose control point
  // lies |target - origin| / 2 ahead of this object along its forward axis (t = i / count).
  engine::Vec3 CalculatePointOnCurve(const engine::Vec3& origin, const engine::Vec3& target, int i, int count) const;

  // This side: from the hand's interactor when there is one (it knows its tag), else `left`.
  HandSide side() const;
  // The fraction of the remaining distance one reel-in frame removes: pullSpeed * dt clamped to
  // [0, 1], so a long frame or a large pullSpeed lands on the controller instead of overshooting
  // past it (a factor above 2 would diverge), and a negative one never pushes away.
  static float reelFraction(float pullSpeed, float dt);
  // Whether the floating body gets gravity back on release (the physics settings page sets it).
  void setGravityWasEnabled(bool on) { gravityWasEnabled = on; }

  // --- settings ---
  bool left = false;             // this is the left controller
  float minDistance = 0.5f;      // m; nearer hits are ignored (the hand reaches them)
  float maxDistance = 3.0f;      // m; ray length
  float crossHairOffset = 0.25f; // m; crosshair from the hit point towards the head
  int lineRenderCount = 25;      // points of the drawn curve
  float pullSpeed = 1.0f;        // per second; reel-in rate while the trigger is held
  PDTuning tuning;               // gains of the floating tracker
  int layerMask = -1;            // layers the ray hits
  engine::Ref<engine::GameObject> crossHairPrefab;  // template of the crosshair
  // Looked up on first update while unset: the line renderer and audio source on this object,
  // the interactor on the physical hand of this side, VRInput on "Player", the head.
  engine::Ref<engine::LineRenderer> lineRenderer;
  engine::Ref<ZovInteractor> zovInteractor;
  engine::Ref<VRInput> vrInput;
  engine::Ref<engine::Transform> cam;
  engine::Ref<engine::AudioSource> source;  // plays its clip on selection

  // --- run-time state ---
  engine::Ref<ZovGrabInteractable> zovGrab;  // pointed at, or manipulated
  engine::Vec3 hitPoint;                     // world hit point on it (m)
  bool grabInteractableFound = false;        // the ray found a distance-grabbable this frame
  bool forceGrabbed = false;                 // a manipulation runs
  bool pullTrigger = false;
  bool gripTrigger = false;
  engine::Ref<engine::Transform> targetPosition;     // "targetPosition", child of this object
  engine::Ref<engine::Transform> hitPointTransform;  // "hitPointTransform", child of the object
  engine::Ref<PositionTracker> tracker;              // added to the object
  engine::Ref<engine::Rigidbody> rigid;              // the floating body
  engine::Ref<engine::Transform> crosshair;          // the spawned crosshair
  bool gravityWasEnabled = true;  // the body used gravity before the manipulation

 private:
  void findGrabbable();
  void destroyHelper(engine::Ref<engine::Transform>& t);

  // The floating body's inertia before the manipulation: automatic inertia is recomputed on
  // release, a designer-set tensor is put back by value (a recompute would lose it).
  bool inertiaWasAutomatic_ = true;
  engine::Vec3 inertiaBefore_;
};
