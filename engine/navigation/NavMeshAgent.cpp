/*
 * Walks a game object along a path on the navigation mesh chosen for its radius. plan() settles
 * where the agent stands, refreshes the path if needed and works out a desired velocity; move()
 * then turns that, or the crowd's answer to it, into a step on the surface and writes the
 * transform. plan() must come first in a frame, because move() relies on the target it picked.
 * position_ is the foot point on the mesh, and the object sits baseOffset above it. Changes made
 * between frames mostly just raise needsReplan_, which the next plan() settles.
 */
#include "engine/navigation/NavMeshAgent.h"

#include "engine/math/MathUtil.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <cmath>

namespace engine {

namespace {

Vec3 flat(const Vec3& v) { return {v.x, 0, v.z}; }
// How far around its object an agent looks for the mesh when placed or moved by someone else.
constexpr float kSnapDistance = 2.0f;

}  // namespace

void NavMeshAgent::visit(FieldVisitor& v) {
  v.field("radius", radius);
  v.field("avoidanceRadius", avoidanceRadius);
  v.field("height", height);
  v.field("baseOffset", baseOffset);
  v.field("speed", speed);
  v.field("acceleration", acceleration);
  v.field("angularSpeed", angularSpeed);
  v.field("stoppingDistance", stoppingDistance);
  v.field("autoBraking", autoBraking);
  v.field("updatePosition", updatePosition);
  v.field("updateRotation", updateRotation);
}

void NavMeshAgent::onEnable() {
  if (!scene().hasWorld()) return;
  // Never add the system from here: enabling can happen inside the world's loop over its
  // systems (a scene load at the end of a frame), where adding one is not safe.
  if (NavigationSystem* s = world().system<NavigationSystem>())
    s->add(*this);
  else
    world().log().error("NavMeshAgent " + gameObject().name() + ": the world has no NavigationSystem");
}

NavMesh* NavMeshAgent::currentMesh() {
  if (!scene().hasWorld()) return nullptr;
  NavigationSystem* s = world().system<NavigationSystem>();
  return s ? s->navMeshFor(radius) : nullptr;
}

void NavMeshAgent::onDisable() {
  // Forgetting the placement makes the agent start from its object's transform when it is enabled
  // again.
  placed_ = false;
  written_ = false;
  if (scene().hasWorld())
    if (NavigationSystem* s = world().system<NavigationSystem>()) s->remove(*this);
}

bool NavMeshAgent::ensurePlaced(NavMesh& mesh) {
  if (placed_) return onMesh_;
  // Set before the search, so a failed one is not repeated on each call; onDisable() and
  // meshChanged() allow a new try.
  placed_ = true;
  const Vec3 p = transform().position() - Vec3::up() * baseOffset;
  Vec3 on;
  onMesh_ = mesh.samplePosition(p, kSnapDistance, on);
  if (onMesh_) position_ = on;
  return onMesh_;
}

bool NavMeshAgent::setDestination(const Vec3& p) {
  if (!p.isFinite()) return false;
  destination_ = p;
  hasDestination_ = true;
  NavMesh* mesh = currentMesh();
  // The destination is kept on failure, so plan() can still find the path once there is a mesh and
  // a place on it.
  if (!mesh || !isActiveAndEnabled() || !ensurePlaced(*mesh)) {
    status_ = NavPathStatus::Invalid;
    hasPath_ = false;
    needsReplan_ = true;
    return false;
  }
  replan(*mesh);
  return status_ != NavPathStatus::Invalid;
}

void NavMeshAgent::resetPath() {
  hasDestination_ = false;
  hasPath_ = false;
  needsReplan_ = false;
  corners_.clear();
  remaining_ = 0;
}

void NavMeshAgent::replan(NavMesh& mesh) {
  needsReplan_ = false;
  status_ = mesh.findPath(position_, destination_, corners_);
  hasPath_ = status_ != NavPathStatus::Invalid && !corners_.empty();
  // Corner 0 is where the path starts, the agent's own position, so walking begins at corner 1 if
  // there is one.
  corner_ = corners_.size() > 1 ? 1 : 0;
  updateRemaining();
}

void NavMeshAgent::updateRemaining() {
  if (!hasPath_ || corners_.empty()) {
    remaining_ = 0;
    return;
  }
  float d = 0;
  Vec3 at = position_;
  // Sums the leg to the current corner and those after it: 2 m to the corner and a last leg of 3 m
  // give 5.
  for (size_t i = corner_; i < corners_.size(); ++i) {
    d += distance(at, corners_[i]);
    at = corners_[i];
  }
  remaining_ = d;
}

void NavMeshAgent::setVelocity(const Vec3& v) {
  if (v.isFinite()) velocity_ = v;
}

void NavMeshAgent::setNextPosition(const Vec3& p) {
  if (!p.isFinite()) return;
  NavMesh* mesh = currentMesh();
  Vec3 on;
  if (mesh && mesh->samplePosition(p, kSnapDistance, on)) {
    // Unlike warp(), this leaves the transform and velocity alone and puts the new path off until
    // plan().
    position_ = on;
    placed_ = onMesh_ = true;
    needsReplan_ = hasDestination_;
  }
}

bool NavMeshAgent::warp(const Vec3& p) {
  if (!p.isFinite()) return false;
  NavMesh* mesh = currentMesh();
  Vec3 on;
  if (!mesh || !mesh->samplePosition(p, kSnapDistance, on)) return false;
  position_ = on;
  placed_ = onMesh_ = true;
  velocity_ = {};
  if (updatePosition) {
    transform().setPosition(position_ + Vec3::up() * baseOffset);
    // Recorded so that plan() does not take this write for a move made by someone else.
    lastWritten_ = position_;
    written_ = true;
  }
  if (hasDestination_) replan(*mesh);
  return true;
}

void NavMeshAgent::step(NavMesh* mesh, float dt) {
  // plan() returns false for a null mesh, so the dereference is reached only with a real one.
  if (plan(mesh, dt)) move(*mesh, dt, nullptr);
}

bool NavMeshAgent::plan(NavMesh* mesh, float /*dt*/) {
  if (!mesh) {
    onMesh_ = false;
    return false;
  }
  // Someone else moved the object (a leash, a moving parent, a teleport): start from there.
  if (updatePosition && written_) {
    const Vec3 p = transform().position() - Vec3::up() * baseOffset;
    // The squared threshold equals 0.1 mm, so rounding in the transform does not count as a move.
    if ((p - lastWritten_).sqrMagnitude() > 1e-8f) {
      Vec3 on;
      onMesh_ = mesh->samplePosition(p, kSnapDistance, on);
      if (onMesh_) position_ = on;
      needsReplan_ = hasDestination_;
    }
  }
  if (!ensurePlaced(*mesh)) return false;
  if (needsReplan_ && hasDestination_) replan(*mesh);

  // Without a path these values stand: move() then brakes to a halt on the spot.
  desiredVelocity_ = {};
  target_ = position_;
  lastCorner_ = true;
  if (hasPath_) {
    while (corner_ + 1 < corners_.size() && flat(corners_[corner_] - position_).sqrMagnitude() < 1e-4f) ++corner_;
    // Corners closer than 1 cm horizontally have just been skipped, and the stopping test below
    // needs the length from the new one.
    updateRemaining();
    target_ = corners_[corner_];
    lastCorner_ = corner_ + 1 == corners_.size();
    float want = speed;
    // The braking speed is the one that acceleration can still stop in the distance left, sqrt(2 *
    // a * d). With acceleration 8 and 1 m to go that is 4 m/s, so a speed of 3.5 holds until about
    // 0.77 m before the stop.
    if (remaining_ <= stoppingDistance + 1e-4f)
      want = 0;
    else if (autoBraking)
      want = std::min(speed, std::sqrt(2.0f * std::max(acceleration, 1e-3f) * (remaining_ - stoppingDistance)));
    if (isStopped) want = 0;
    desiredVelocity_ = flat(target_ - position_).normalized() * std::max(want, 0.0f);
  }
  return true;
}

void NavMeshAgent::move(NavMesh& mesh, float dt, const CrowdStep* crowd) {
  Vec3 disp;
  if (crowd) {
    velocity_ = crowd->velocity;
    disp = flat(crowd->displacement);
  } else {
    // With acceleration 8 and dt 0.02 the velocity changes by at most 0.16 m/s.
    velocity_ = moveTowards(velocity_, desiredVelocity_, std::max(acceleration, 0.0f) * dt);
    disp = velocity_ * dt;
  }
  // Never overshoot the corner being walked to; on the last one that is the arrival point.
  const Vec3 toTarget = flat(target_ - position_);
  // At a corner on the way the step is cut only if it heads towards the corner, so a crowd push
  // away from it is kept. At the last corner any longer step ends on the target: 0.05 m away, a
  // step of 0.07 becomes 0.05 and the velocity drops to zero.
  if (hasPath_ && disp.sqrMagnitude() > toTarget.sqrMagnitude() && (lastCorner_ || dot(disp, toTarget) > 0)) {
    disp = toTarget;
    if (lastCorner_) velocity_ = {};
  }
  if (disp.sqrMagnitude() > 0.0f) position_ = mesh.moveAlongSurface(position_, position_ + disp);
  updateRemaining();

  if (updatePosition) {
    transform().setPosition(position_ + Vec3::up() * baseOffset);
    lastWritten_ = position_;
    written_ = true;
  }
  const Vec3 hv = flat(velocity_);
  // Below 0.1 m/s the direction is mostly noise, so the agent keeps its heading.
  if (updateRotation && hv.sqrMagnitude() > 0.01f) {
    const float current = transform().eulerAngles().y;
    // x comes first because yaw is measured from +z: moving along +z gives 0 degrees, along +x 90.
    const float wanted = std::atan2(hv.x, hv.z) * kRad2Deg;
    transform().setRotation(Quat::euler(0, moveTowardsAngle(current, wanted, std::max(angularSpeed, 0.0f) * dt), 0));
  }
}

void NavMeshAgent::meshChanged() {
  // position_ belongs to the old mesh; the next plan() samples the new one from the object's
  // transform.
  placed_ = false;
  needsReplan_ = hasDestination_;
}

}  // namespace engine
