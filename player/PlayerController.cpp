/*
 * Moves the player rig once per physics step from stick input, head pose and hand forces.
 * onFirstUpdate collects the references and seeds lastCamPos; onPhysicsStep uses them and skips
 * work whose parts are null. The step settles isGrounded before Walk, which depends on it, and
 * runs Turn before the drift, which uses the new heading. crouchInput and lastCamPos carry values
 * from one step into the next.
 */
#include "player/PlayerController.h"

#include "engine/math/MathUtil.h"
#include "engine/math/Quat.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <cmath>

namespace {

using engine::Vec3;

// Null means either that no object carries the tag or that the tagged object lacks a T.
template <class T>
T* componentOnTagged(engine::Scene& scene, const char* tag) {
  engine::GameObject* g = scene.findWithTag(tag);
  return g ? g->getComponent<T>() : nullptr;
}

}  // namespace

void PlayerController::SetRotation(bool sTurn) { snapTurn = sTurn; }

void PlayerController::SetRotationSpeed(float speed) {
  snapStep = speed;
  turnSpeed = speed;
}

void PlayerController::OnDataLoaded() {
  const GameData* data = gameData.get();
  if (!data || !data->playerInfo) return;
  // A save file is outside input: a non-finite turning setting would turn the rig into NaN
  // poses, so it leaves the current values alone.
  const float speed = data->playerInfo->rotationSpeed;
  if (std::isfinite(speed)) snapStep = turnSpeed = speed;
  snapTurn = data->playerInfo->snapTurn;
}

void PlayerController::onFirstUpdate() {
  engine::Scene& s = scene();
  rig = &transform();
  if (VRInput* in = gameObject().getComponent<VRInput>()) vrInput = in;
  if (engine::Rigidbody* b = gameObject().getComponent<engine::Rigidbody>()) rigidBody = b;
  if (GameData* d = componentOnTagged<GameData>(s, GameData::kTag)) gameData = d;
  if (engine::GameObject* head = s.findWithTag("MainCamera")) cam = &head->transform();
  if (PositionTracker* t = componentOnTagged<PositionTracker>(s, "RightHandPhysical")) rightHandPositionTracker = t;
  if (PositionTracker* t = componentOnTagged<PositionTracker>(s, "LeftHandPhysical")) leftHandPositionTracker = t;

  // The first step's drift is measured from lastCamPos. Starting it at the head's horizontal
  // position keeps the head's own offset out of that drift: from a zero start, a head at x = 0.4
  // would shift the rig by an extra 0.04 m at offsetAcc 0.1.
  if (const engine::Transform* head = cam.get()) {
    const Vec3 h = head->localPosition();
    lastCamPos = {h.x, 0, h.z};
  }

  for (engine::Ref<engine::Rigidbody>& r : highSolver)
    if (engine::Rigidbody* b = r.get()) {
      b->setSolverVelocityIterations(24);
      b->setSolverIterations(4);
    }

  // The joint is looked up here and nowhere later in this class, so a piston assigned after the
  // first update does not bring its joint along.
  if (const engine::Rigidbody* piston = locomotionPiston.get())
    locomotionCJoint = piston->gameObject().getComponent<engine::ConfigurableJoint>();

  // Comparing the pointers skips a collider paired with itself, even when the list names it twice.
  // Other pairs come up in both orders.
  if (engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world()))
    for (engine::Ref<engine::Collider>& a : noInterCollision)
      for (engine::Ref<engine::Collider>& b : noInterCollision) {
        engine::Collider* ca = a.get();
        engine::Collider* cb = b.get();
        if (ca && cb && ca != cb) physics->ignoreCollision(*ca, *cb);
      }

  if (GameData* data = gameData.get()) {
    if (data->firstLoad)
      dataLoadedToken_ = data->DataLoaded.add([this] { OnDataLoaded(); }, this);
    else
      OnDataLoaded();
  }
}

void PlayerController::onDestroy() {
  // At shutdown the game data may already be gone: the Ref then tests false.
  if (GameData* data = gameData.get(); data && dataLoadedToken_ != 0) data->DataLoaded.remove(dataLoadedToken_);
  // Zero stands for no subscription, so a repeated call removes nothing.
  dataLoadedToken_ = 0;
}

void PlayerController::onPhysicsStep() {
  engine::Transform& root = transform();

  // 1. Arm joints. cJointR follows only together with cJointL.
  if (engine::ConfigurableJoint* left = cJointL.get()) {
    if (const engine::Transform* arm = animatedLeftArm.get())
      left->setConnectedAnchor(root.inverseTransformPoint(arm->position()));
    if (engine::ConfigurableJoint* right = cJointR.get())
      if (const engine::Transform* arm = animatedRightArm.get())
        right->setConnectedAnchor(root.inverseTransformPoint(arm->position()));
  }

  // 2. Hand counter-forces: a hand pushed against a wall pushes the player back, left then
  // right, together no faster than kMaxHandPushSpeed along each push.
  if (engine::Rigidbody* body = rigidBody.get()) {
    const float h = world().time().fixedDeltaTime();
    // Speeds count relative to what carries the rig: the body its joint holds it to (a vehicle's
    // seat), else the world.
    engine::Vec3 carrier{};
    if (const engine::Joint* j = gameObject().getComponent<engine::Joint>())
      if (const engine::Rigidbody* seat = j->connectedBody()) carrier = seat->velocity();
    engine::Vec3 given{};  // velocity change the pushes so far give the rig this step (m/s)
    // Both hands share the speed bound through given: the right hand's relative speed already
    // includes what the left hand's push will add. Force times time over mass is that gain, so 100
    // N for 0.02 s on 50 kg adds 0.04 m/s.
    for (const engine::Ref<PositionTracker>* hand : {&leftHandPositionTracker, &rightHandPositionTracker})
      if (const PositionTracker* t = hand->get()) {
        const engine::Vec3 relative = body->velocity() + given - carrier;
        const engine::Vec3 push = speedBoundedForce(-t->Force, relative, body->mass(), h, kMaxHandPushSpeed);
        given = given + push * (h / body->mass());
        body->addForce(push);
      }
  }

  // 3. Ground check.
  engine::Rigidbody* piston = locomotionPiston.get();
  if (piston) {
    engine::PhysicsWorld* physics = engine::PhysicsWorld::get(world());
    // The scale's magnitude is its diagonal: a uniform scale of 0.3 has length 0.52, so the ray
    // reaches 0.26 + 0.2 = 0.46 m.
    const float reach = 0.5f * piston->transform().localScale().magnitude() + kGroundRayExtra;
    isGrounded = physics && physics->raycast(piston->position(), -root.up(), reach, static_cast<uint32_t>(groundLayer));
  } else {
    isGrounded = false;
  }

  const VRInput* input = vrInput.get();
  if (input) {
    Walk(*input);  // 4.
    Turn(*input);  // 5.
    // Pulling the stick back gives a negative y, so -0.6 becomes a crouch of 0.6 and pushing
    // forward gives 0. Walk has already run, so its slowdown uses the crouch of the step before.
    crouchInput = engine::clamp(-input->rightJoystick.y, 0.0f, 1.0f);  // 6.
  }

  // 7. Anchor under the head.
  const engine::Transform* head = cam.get();
  if (!head) return;
  Vec3 v = locomotionSphereOffset;
  // The offset goes from the facing frame to world space and then into the piston's frame. Only x
  // and z of the result are used; the height comes from the unrotated offset.
  if (const engine::Transform* frame = direction.get()) v = frame->transformDirection(v);
  if (piston) v = piston->transform().inverseTransformDirection(v);
  const Vec3 h = head->localPosition();
  const float lift = isGrounded ? 1.0f : kAirborneLift;
  connectedAnchor = {v.x + h.x, locomotionSphereOffset.y + crouchInput * locomotionSphereRange * lift, v.z + h.z};
  if (engine::ConfigurableJoint* joint = locomotionCJoint.get()) joint->setConnectedAnchor(connectedAnchor);

  // 8. Rig drift.
  const float k = isGrounded ? offsetAcc : -offsetAcc;
  // The anchor's change is rig-local, hence the turn by the rig's rotation into world space. With
  // offsetAcc 0.1, a 0.05 m change moves the rig 0.005 m along it when grounded and 0.005 m
  // against it when airborne.
  root.setPosition(root.position() + root.rotation() * ((connectedAnchor - lastCamPos) * k));
  lastCamPos = connectedAnchor;
}

// Each path past the spinner check sets the ball's spin, because a ball left alone would keep
// rolling with its last one.
void PlayerController::Walk(const VRInput& input) {
  engine::Rigidbody* spinner = locomotionSpinner.get();
  if (!spinner) return;
  const engine::Transform* head = cam.get();
  if (!movement || !isGrounded || !head) {
    spinner->setAngularVelocity({});
    return;
  }
  // Only the yaw is taken, so looking up or down does not tilt the rolling axis.
  const engine::Quat yaw = engine::Quat::euler(0, head->eulerAngles().y, 0);
  const engine::Vec2 s = input.leftJoystick;
  if (s.magnitude() <= kWalkDeadZone) {
    spinner->setAngularVelocity({});
    return;
  }
  // A ball rolls at right angles to its spin axis. Before the yaw is applied, stick forward (0, 1)
  // gives the axis (1, 0, 0), which rolls it towards +z, and stick right (1, 0) gives (0, 0, -1),
  // which rolls it towards +x.
  const Vec3 axis = yaw * Vec3{s.y, 0, -s.x};
  const float sprint = input.thumbstickPressedL ? kSprintFactor : 1.0f;
  // axis keeps the stick's length, so half a push gives half the spin. At full stick with
  // torqueFactor 100 and crouchDecelerate 0.25, full crouch spins at 75 rad/s, or 112.5 while
  // sprinting.
  spinner->setAngularVelocity(axis * (torqueFactor * (1 - crouchInput * crouchDecelerate) * sprint));
}

void PlayerController::Turn(const VRInput& input) {
  const float x = input.rightJoystick.x;
  engine::Transform& root = transform();
  if (snapTurn) {
    if (std::fabs(x) > kSnapThreshold) {
      // Without this latch a stick held over would snap again on each physics step; it opens once
      // the stick is back at 0.7 or less.
      if (!snapBlocked) {
        if (x > kSnapThreshold) root.setRotation(root.rotation() * engine::Quat::angleAxis(snapStep * 90, Vec3::up()));
        if (x < -kSnapThreshold) root.setRotation(root.rotation() * engine::Quat::angleAxis(-snapStep * 90, Vec3::up()));
      }
      snapBlocked = true;
    } else {
      snapBlocked = false;
    }
  } else if (std::fabs(x) > kSmoothThreshold) {
    // A half-pushed stick with turnSpeed 0.45 and a 0.02 s step turns 0.5 * 0.45 * 0.02 * 180 =
    // 0.81 degrees.
    const float degrees = x * turnSpeed * world().time().fixedDeltaTime() * 180;
    root.setRotation(root.rotation() * engine::Quat::angleAxis(degrees, Vec3::up()));
  }
}

void PlayerController::visit(engine::FieldVisitor& v) {
  v.field("locomotionSphereOffset", locomotionSphereOffset);
  v.field("locomotionSphereRange", locomotionSphereRange);
  v.field("crouchDecelerate", crouchDecelerate);
  v.field("animatedHip", animatedHip);
  v.field("direction", direction);
  v.field("animatedLeftArm", animatedLeftArm);
  v.field("animatedRightArm", animatedRightArm);
  v.field("cJointL", cJointL);
  v.field("cJointR", cJointR);
  v.field("snapTurn", snapTurn);
  v.field("movement", movement);
  v.field("torqueFactor", torqueFactor);
  v.field("snapStep", snapStep);
  v.field("turnSpeed", turnSpeed);
  v.field("groundLayer", groundLayer);
  v.field("offsetAcc", offsetAcc);
  v.field("locomotionPiston", locomotionPiston);
  v.field("locomotionSpinner", locomotionSpinner);
  v.state("locomotionCJoint", locomotionCJoint);
  v.state("isGrounded", isGrounded);
  v.field("highSolver", highSolver);
  v.field("noInterCollision", noInterCollision);
  v.state("rig", rig);
  v.state("vrInput", vrInput);
  v.state("snapBlocked", snapBlocked);
  v.state("rigidBody", rigidBody);
  v.state("cam", cam);
  v.state("leftHandPositionTracker", leftHandPositionTracker);
  v.state("rightHandPositionTracker", rightHandPositionTracker);
  v.state("lastCamPos", lastCamPos);
  v.state("connectedAnchor", connectedAnchor);
  v.state("crouchInput", crouchInput);
  v.state("gameData", gameData);
  v.method("OnDataLoaded", this, &PlayerController::OnDataLoaded);
  v.method("SetRotation", this, &PlayerController::SetRotation);
  v.method("SetRotationSpeed", this, &PlayerController::SetRotationSpeed);
}
