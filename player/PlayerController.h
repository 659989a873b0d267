#pragma once
// PlayerController: walking, turning and crouching of the player rig. It sits on the rig root
// (tagged "Player"), which carries the rig's own rigid body, the VRInput and the XR origin whose
// child "MainCamera" is the head. The rig rides on a ball (locomotionSpinner) hanging from a
// piston body (locomotionPiston); walking spins the ball so that it rolls the rig along.
//
// Each physics step, in this order:
//   1. arm joints: cJointL / cJointR connected anchors follow the avatar's arms (rig-local);
//   2. hand counter-forces: the negated Force of both hand trackers pushes the rig body, bounded
//      so that it drives the rig no faster than kMaxHandPushSpeed along the push (an arm pushes
//      no faster than it moves; a tracker's force spikes when a controller jumps);
//   3. ground check: a ray from the piston along the rig's down direction, length
//      0.5 * |piston local scale| + 0.2 m, against groundLayer -> isGrounded;
//   4. walking: the ball's angular velocity is set (not torqued) from the left stick turned by
//      the head's yaw; zero inside the 0.05 dead zone, when not grounded or movement is off;
//   5. turning from the right stick x: snaps of snapStep * 90 degrees (one per push beyond 0.7)
//      or a smooth turn at turnSpeed * 180 degrees per second, both about the rig's own origin;
//   6. crouch: crouchInput = clamp(-rightJoystick.y, 0, 1);
//   7. the piston's connected anchor goes under the head, raised by the crouch (1.3 times more
//      when airborne);
//   8. rig drift: the rig moves by offsetAcc (negated when airborne) of the anchor's movement.
//
// Settings: snapTurn, snapStep and turnSpeed are replaced by the saved player settings: read at
// first update when the game data are already published, otherwise through a handler on
// GameData's DataLoaded (removed again on destroy).
//
// The joints' connected anchors are written each step; their autoConfigureConnectedAnchor must
// be off (the rig template sets it), or the physics layer keeps its own anchor.
#include "core/PositionTracker.h"
#include "core/SpeedBoundedForce.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "game/GameData.h"
#include "player/VRInput.h"

#include <cstdint>
#include <vector>

class PlayerController final : public engine::Component {
  ZOV_COMPONENT(PlayerController)
 public:
  static constexpr float kWalkDeadZone = 0.05f;    // left stick length at or below: no walking
  static constexpr float kSnapThreshold = 0.7f;    // |right stick x| above: a snap
  static constexpr float kSmoothThreshold = 0.1f;  // |right stick x| above: smooth turning
  static constexpr float kSprintFactor = 1.5f;     // spin factor while the left stick is clicked
  static constexpr float kAirborneLift = 1.3f;     // crouch lift factor when not grounded
  static constexpr float kGroundRayExtra = 0.2f;   // m, added to half the piston's scale length
  static constexpr float kMaxHandPushSpeed = 3.0f; // m/s, fastest the hands push the rig along a push

  // snapTurn = sTurn.
  void SetRotation(bool sTurn);
  // snapStep = turnSpeed = speed (the settings menu's turning setting).
  void SetRotationSpeed(float speed);
  // Reads the saved player settings: snapStep = turnSpeed = rotationSpeed (unless it is not
  // finite); snapTurn.
  void OnDataLoaded();

  // Before the ordinary per-step callbacks (after the pose drivers and the input): the hand
  // counter-forces push back with the force the hand trackers applied in the previous step,
  // whatever order the host calls the trackers in, and the rig drift moves the root before
  // anything under it reads its targets.
  static constexpr int kExecutionOrder = -5;

  void visit(engine::FieldVisitor& v) override;
  int executionOrder() const override { return kExecutionOrder; }
  void onFirstUpdate() override;
  void onPhysicsStep() override;
  void onDestroy() override;

  // --- designer-set ---
  engine::Vec3 locomotionSphereOffset;  // m, anchor offset from the head, in the direction frame
  float locomotionSphereRange = 0.5f;   // m, how far full crouch raises the anchor
  float crouchDecelerate = 0.25f;       // fraction of walking spin lost at full crouch
  engine::Ref<engine::Transform> animatedHip;  // the avatar's hip (not used by the step)
  engine::Ref<engine::Transform> direction;    // yaw-only frame at the head (DirectionTracker)
  engine::Ref<engine::Transform> animatedLeftArm;
  engine::Ref<engine::Transform> animatedRightArm;
  engine::Ref<engine::ConfigurableJoint> cJointL;  // optional D6 joints following the avatar's arms;
  engine::Ref<engine::ConfigurableJoint> cJointR;  // cJointR is updated only together with cJointL
  bool snapTurn = true;      // snap (true) or smooth (false) turning; replaced by the save
  bool movement = true;      // walking enabled
  float torqueFactor = 100;  // rad/s, ball spin at full stick
  // Turning settings, unitless factors (the save replaces both with its rotationSpeed, 0.45 by
  // default: 40.5 degree snaps, 81 degrees/s smooth turning).
  float snapStep = 22.5f;    // one snap turns snapStep * 90 degrees
  float turnSpeed = 45;      // smooth turning at turnSpeed * 180 degrees/s at full stick
  int groundLayer = static_cast<int>(~(1u << 2));  // layer mask of the ground check
  float offsetAcc = 0.1f;    // fraction of each anchor movement applied to the rig position
  engine::Ref<engine::Rigidbody> locomotionPiston;   // carries the D6 joint locomotionCJoint
  engine::Ref<engine::Rigidbody> locomotionSpinner;  // the ball; read by the body rig
  std::vector<engine::Ref<engine::Rigidbody>> highSolver;     // more solver iterations
  std::vector<engine::Ref<engine::Collider>> noInterCollision;  // never collide with each other

  // --- found at first update / run-time state ---
  engine::Ref<engine::ConfigurableJoint> locomotionCJoint;  // the D6 joint on locomotionPiston
  bool isGrounded = false;                 // result of the last ground check
  engine::Ref<engine::Transform> rig;      // the XR origin: this object; its child is the head
  engine::Ref<VRInput> vrInput;            // on this object
  bool snapBlocked = false;                // a snap was done and the stick has not returned
  engine::Ref<engine::Rigidbody> rigidBody;  // the rig's own body
  engine::Ref<engine::Transform> cam;      // the object tagged "MainCamera"
  engine::Ref<PositionTracker> leftHandPositionTracker;   // on "LeftHandPhysical"
  engine::Ref<PositionTracker> rightHandPositionTracker;  // on "RightHandPhysical"
  engine::Vec3 lastCamPos;       // the anchor of the previous step (rig-local, m)
  engine::Vec3 connectedAnchor;  // the anchor computed in this step (rig-local, m)
  float crouchInput = 0;         // 0..1, right stick pulled towards the player
  engine::Ref<GameData> gameData;  // on the object tagged "GameData"

 private:
  void Walk(const VRInput& input);
  void Turn(const VRInput& input);

  engine::EventList::Token dataLoadedToken_ = 0;
};
